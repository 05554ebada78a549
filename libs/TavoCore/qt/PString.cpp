#include "TavoCore/qt/PString.h"

void PStringList::appendStrings(QStringList &target) const
{
    target.reserve(target.size() + size());
    for (const PString &s : *this)
        target.append(s);
}

QStringList PStringList::toQStringList() const
{
    QStringList out;
    appendStrings(out);
    return out;
}
