#pragma once
// Validator of upper- or lower-case edit fields: it converts, never rejects.

#include <QValidator>

class PCaseConverterValidator : public QValidator
{
    Q_OBJECT

public:
    PCaseConverterValidator(bool upper, QObject *parent);

    State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;

private:
    bool upper;
};
