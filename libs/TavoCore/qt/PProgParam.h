#pragma once
// A small command-line parser. Callers define options ("-setenv",
// "-comname", "-nosplash" ...), hand over the argument list, and then ask
// whether an option was given and which values followed it. Options match
// without regard to case; unknown arguments are ignored and surplus values
// dropped, so parsing never fails.

#include <QObject>
#include <QString>
#include <QStringList>

class PProgParamPrivate;

class PProgParam : public QObject
{
    Q_OBJECT

public:
    explicit PProgParam(QObject *parent = nullptr);
    ~PProgParam() override;

    // maxValues: how many values may follow (0 for a switch). flag is kept
    // for the caller. With interruptible set, another known option or an
    // argument beginning with '-' ends the values. Returns the option's index.
    int addParameter(const QString &option, const QString &name, int maxValues, int flag, int interruptible);

    // The first argument (the program) is skipped. Always true.
    bool parse(const QStringList &arguments);

    // 1 once the option occurred, else 0 (also for an unknown index).
    int isSet(int index) const;
    int valueCount(int index) const;
    // Empty for an unknown index or value index.
    QString value(int index, int valueIndex) const;

    int count() const;
    QString option(int index) const;
    QString name(int index) const;
    int flag(int index) const;

private:
    Q_DISABLE_COPY(PProgParam)
    PProgParamPrivate *d;
};
