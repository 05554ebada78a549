#include "TavoCore/qt/PConfigValImpl.h"

#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/PConfigBlock.h"
#include "TavoCore/qt/PConfigItem.h"
#include "TavoCore/qt/PConfigLockTable.h"
#include "TavoCore/qt/PPathName.h"

#include <climits>
#include <cmath>

PConfigValImpl::PConfigValImpl()
    : m_flags(0)
    , m_unbound(false)
{
}

PConfigValImpl::PConfigValImpl(const QString &defaultText)
    : m_text(defaultText)
    , m_flags(0)
    , m_unbound(true)
{
}

PConfigValImpl::~PConfigValImpl() = default;

const PConfigValImpl *PConfigValImpl::target() const
{
    if (m_unbound) {
        const PRefPtr<PConfigValImpl> b = static_cast<const PConfigValImplNew *>(this)->bound();
        if (b)
            return b.data(); // kept alive by this object's reference
    }
    return this;
}

PConfigValImpl *PConfigValImpl::target()
{
    return const_cast<PConfigValImpl *>(static_cast<const PConfigValImpl *>(this)->target());
}

QString PConfigValImpl::toString() const
{
    const PConfigValImpl *t = target();
    PReadSpinLocker locker(&PConfigLockTable::valueLock(t));
    return t->m_text;
}

bool PConfigValImpl::isEmpty() const
{
    const PConfigValImpl *t = target();
    PReadSpinLocker locker(&PConfigLockTable::valueLock(t));
    return t->m_text.isEmpty();
}

namespace {

// Plain decimal integers of up to nine digits, the common case, read without
// the general number parser; the result equals reading them as a double.
bool readSmallInt(const QString &text, int *result)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (size > 0 && (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+'))) {
        negative = text.at(0) == QLatin1Char('-');
        i = 1;
    }
    if (size == i || size - i > 9)
        return false;
    int n = 0;
    for (; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c - u'0');
    }
    *result = negative ? -n : n;
    return true;
}

} // namespace

int PConfigValImpl::toInt() const
{
    const QString text = toString();
    int n;
    if (readSmallInt(text, &n))
        return n;
    const double d = text.toDouble();
    // Out of range and NaN give INT_MIN, as the truncating conversion of the
    // processor does; C++ leaves that case undefined.
    if (!(d > double(INT_MIN) - 1.0 && d < double(INT_MAX) + 1.0))
        return INT_MIN;
    return int(d);
}

double PConfigValImpl::toDouble() const
{
    return toString().toDouble();
}

bool PConfigValImpl::toBool() const
{
    const QString text = toString();
    for (const char *word : {"yes", "ja", "true"}) {
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return text.toInt(nullptr, 10) == 1;
}

PString PConfigValImpl::toPathString() const
{
    return normalizePathString(expandVariables(toString()));
}

QStringList PConfigValImpl::toStringList(QChar separator, QChar quote) const
{
    return splitQuoted(toString(), separator, quote, false);
}

QList<int> PConfigValImpl::toIntList(QChar separator) const
{
    return splitToInts(toString(), separator, QLatin1Char('"'));
}

QList<double> PConfigValImpl::toDoubleList(QChar separator) const
{
    return splitToDoubles(toString(), separator, QLatin1Char('"'));
}

bool PConfigValImpl::isModified() const
{
    return flags() & Modified;
}

int PConfigValImpl::flags() const
{
    const PConfigValImpl *t = target();
    PReadSpinLocker locker(&PConfigLockTable::valueLock(t));
    return t->m_flags | (m_unbound ? Unbound : 0);
}

void PConfigValImpl::store(const QString &text)
{
    PWriteSpinLocker locker(&PConfigLockTable::valueLock(this));
    m_text = text;
    m_flags |= Modified;
}

void PConfigValImpl::setValue(const QString &text)
{
    if (m_unbound)
        static_cast<PConfigValImplNew *>(this)->bind()->store(text);
    else
        store(text);
}

void PConfigValImpl::setInt(int n)
{
    setValue(QString::number(n));
}

void PConfigValImpl::setDouble(double x, int decimals)
{
    setValue(QString::number(x, 'f', decimals));
}

void PConfigValImpl::setBool(bool b)
{
    setValue(b ? QStringLiteral("YES") : QStringLiteral("NO"));
}

void PConfigValImpl::setStringList(const QStringList &list, QChar separator, QChar quote)
{
    setValue(joinQuoted(list, separator, quote));
}

void PConfigValImpl::setDoubleList(const QList<double> &list, QChar separator, int decimals)
{
    QString text; // null for an empty list
    for (int i = 0; i < list.size(); ++i) {
        if (i > 0)
            text += separator;
        text += QString::number(list.at(i), 'f', decimals);
    }
    setValue(text);
}

void PConfigValImpl::setModified(bool modified)
{
    PConfigValImpl *t = target();
    PWriteSpinLocker locker(&PConfigLockTable::valueLock(t));
    if (modified)
        t->m_flags |= Modified;
    else
        t->m_flags &= ~Modified;
}

PConfigValImplNew::PConfigValImplNew(const PRefPtr<PConfig> &config, const QString &key,
                                     const QString &blockName, const QString &defaultText)
    : PConfigValImpl(defaultText)
    , m_blockName(blockName)
    , m_key(key)
    , m_config(config)
{
}

PConfigValImplNew::PConfigValImplNew(const PRefPtr<PConfigBlock> &block, const QString &key,
                                     const QString &defaultText)
    : PConfigValImpl(defaultText)
    , m_key(key)
    , m_block(block)
{
}

PConfigValImplNew::~PConfigValImplNew() = default;

PRefPtr<PConfigValImpl> PConfigValImplNew::bound() const
{
    PReadSpinLocker locker(&PConfigLockTable::valueLock(this));
    return m_bound;
}

PRefPtr<PConfigValImpl> PConfigValImplNew::bind()
{
    PRefPtr<PConfigValImpl> value = bound();
    if (value)
        return value;

    // No value lock is held while the configuration and the block are called.
    const PRefPtr<PConfigBlock> block = m_config ? m_config->addBlock(m_blockName) : m_block;
    const PRefPtr<PConfigItem> item = block->addItem(m_key, ownText(), 0);
    value = item->value();

    PWriteSpinLocker locker(&PConfigLockTable::valueLock(this));
    if (!m_bound)
        m_bound = value;
    return m_bound;
}
