#include "TavoCore/qt/PProgParam.h"

#include "TavoCore/qt/reference.h"

#include <QHash>
#include <QList>

#include <memory>
#include <vector>

namespace {

struct ProgOption {
    QString option;
    QString name;
    int maxValues;
    int flag;
    QStringList values;
    int present = 0;
    int interruptible;
};

} // namespace

class PProgParamPrivate : public PPrivateData<PProgParam>
{
public:
    explicit PProgParamPrivate(PProgParam *owner) : PPrivateData(owner) {}

    const ProgOption *at(int index) const
    {
        return index >= 0 && index < int(options.size()) ? options[size_t(index)].get() : nullptr;
    }

    std::vector<std::unique_ptr<ProgOption>> options;
};

PProgParam::PProgParam(QObject *parent) : QObject(parent), d(new PProgParamPrivate(this)) {}

PProgParam::~PProgParam()
{
    delete d;
}

int PProgParam::addParameter(const QString &option, const QString &name, int maxValues, int flag,
                             int interruptible)
{
    d->options.push_back(std::unique_ptr<ProgOption>(
        new ProgOption{ option, name, maxValues, flag, QStringList(), 0, interruptible }));
    return int(d->options.size()) - 1;
}

bool PProgParam::parse(const QStringList &arguments)
{
    // Option texts folded once; walking backwards lets the first definition
    // of a text win.
    QHash<QString, ProgOption *> known;
    for (auto it = d->options.rbegin(); it != d->options.rend(); ++it)
        known.insert((*it)->option.toCaseFolded(), it->get());

    ProgOption *current = nullptr;
    int pending = 0;
    const auto start = [&](ProgOption *option) {
        current = option;
        option->present = 1;
        pending = option->maxValues - int(option->values.size());
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        ProgOption *option = known.value(argument.toCaseFolded());
        if (pending <= 0) {
            if (option)
                start(option);
            continue;
        }
        if (current->interruptible) {
            if (option) {
                start(option);
                continue;
            }
            if (argument.startsWith(QLatin1Char('-'))) {
                pending = 0;
                continue;
            }
        }
        if (int(current->values.size()) < current->maxValues)
            current->values << (argument.isNull() ? QString(QLatin1String("")) : argument);
        --pending;
    }
    return true;
}

int PProgParam::isSet(int index) const
{
    const ProgOption *option = d->at(index);
    return option ? option->present : 0;
}

int PProgParam::valueCount(int index) const
{
    const ProgOption *option = d->at(index);
    return option ? int(option->values.size()) : 0;
}

QString PProgParam::value(int index, int valueIndex) const
{
    const ProgOption *option = d->at(index);
    return option ? option->values.value(valueIndex) : QString();
}

int PProgParam::count() const
{
    return int(d->options.size());
}

QString PProgParam::option(int index) const
{
    const ProgOption *option = d->at(index);
    return option ? option->option : QString();
}

QString PProgParam::name(int index) const
{
    const ProgOption *option = d->at(index);
    return option ? option->name : QString();
}

int PProgParam::flag(int index) const
{
    const ProgOption *option = d->at(index);
    return option ? option->flag : 0;
}
