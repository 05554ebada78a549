#include "TavoCore/qt/PConfigItem.h"

#include "TavoCore/qt/PConfig_p.h"
#include "TavoCore/qt/PConfigLockTable.h"
#include "TavoCore/qt/PConfigSettings.h"

#include <QList>

class PConfigItemPrivate : public PPrivateData<PConfigItem>
{
public:
    PConfigItemPrivate(PConfigItem *owner, const PRefPtr<PConfigSettings> &s, const QString &k)
        : PPrivateData<PConfigItem>(owner)
        , settings(s)
        , key(k)
    {
    }

    PRefPtr<PConfigSettings> settings;
    const QString key;
    QString defaultText;
    QString comment;
    int flags = 0;
    QList<PRefPtr<PConfigValImpl>> values;
};


PConfigItem::PConfigItem(const PRefPtr<PConfigSettings> &settings, const QString &key, const QString &value)
    : d(new PConfigItemPrivate(this, settings, key))
{
    d->defaultText = value;
    if (!value.isNull()) {
        PRefPtr<PConfigValImpl> first(new PConfigValImpl);
        first->setValue(value);
        d->values.append(first);
    }
}

PConfigItem::~PConfigItem()
{
    QList<PRefPtr<PConfigValImpl>> values;
    {
        PWriteSpinLocker locker(&PConfigLockTable::itemLock(this));
        values.swap(d->values);
    }
    values.clear();
    delete d;
}

QString PConfigItem::key() const
{
    return d->key; // fixed for the item's life
}

QString PConfigItem::defaultText() const
{
    PReadSpinLocker locker(&PConfigLockTable::itemLock(this));
    return d->defaultText;
}

void PConfigItem::setDefaultText(const QString &text)
{
    PWriteSpinLocker locker(&PConfigLockTable::itemLock(this));
    d->defaultText = text;
}

QString PConfigItem::comment() const
{
    PReadSpinLocker locker(&PConfigLockTable::itemLock(this));
    return d->comment;
}

void PConfigItem::setComment(const QString &comment)
{
    PWriteSpinLocker locker(&PConfigLockTable::itemLock(this));
    d->comment = comment;
}

int PConfigItem::flags() const
{
    PReadSpinLocker locker(&PConfigLockTable::itemLock(this));
    return d->flags;
}

void PConfigItem::setFlags(int flags)
{
    PWriteSpinLocker locker(&PConfigLockTable::itemLock(this));
    d->flags = flags;
}

bool PConfigItem::testFlag(int mask) const
{
    return flags() & mask;
}

int PConfigItem::valueCount() const
{
    PReadSpinLocker locker(&PConfigLockTable::itemLock(this));
    return int(d->values.size());
}

PRefPtr<PConfigValImpl> PConfigItem::value()
{
    return value(0);
}

PRefPtr<PConfigValImpl> PConfigItem::value(int index)
{
    PReadWriteSpinLock &lock = PConfigLockTable::itemLock(this);
    {
        PReadSpinLocker locker(&lock);
        if (index < d->values.size())
            return d->values.at(index);
    }
    PWriteSpinLocker locker(&lock);
    while (d->values.size() <= index)
        d->values.append(PRefPtr<PConfigValImpl>(new PConfigValImpl));
    return d->values.at(index);
}

PRefPtr<PConfigValImpl> PConfigItem::addValue()
{
    PRefPtr<PConfigValImpl> v(new PConfigValImpl);
    PWriteSpinLocker locker(&PConfigLockTable::itemLock(this));
    d->values.append(v);
    return v;
}

void PConfigItem::applyDefault(const QString &text)
{
    if (text.isNull())
        return;
    setDefaultText(text);
    const PRefPtr<PConfigValImpl> first = value();
    if (first->isEmpty())
        first->setValue(text);
}

void PConfigItem::readMarkers()
{
    PWriteSpinLocker locker(&PConfigLockTable::itemLock(this));
    if (d->flags & CommentedOut)
        return;
    int flags = (d->flags & ~(Override | Fixed)) | Plain;
    forEachCommentLine(d->comment, [&flags](QStringView line) {
        if (line.startsWith(QLatin1String("#!"))) {
            flags = (flags & ~(Plain | Fixed)) | Override;
            return true;
        }
        if (line.startsWith(QLatin1String("#="))) {
            flags = (flags & ~(Plain | Override)) | Fixed;
            return true;
        }
        return false;
    });
    d->flags = flags;
}
