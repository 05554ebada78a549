#pragma once
// A multi-line edit that, like a Win32 multi-line edit without
// ES_WANTRETURN, turns Return into returnPressed() instead of a new line;
// Ctrl+Return still breaks the line. The dynamic property "ES_WANTRETURN"
// (set by the window hook-up) restores plain Return handling. Tab always
// moves the focus.

#include <QPlainTextEdit>

class zPlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit zPlainTextEdit(QWidget *parent = nullptr);
    ~zPlainTextEdit() override;

signals:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
