#pragma once
// The value of one configuration entry and the conversions every reader of a
// setting uses.

#include "TavoCore/qt/reference.h"
#include "TavoCore/qt/PString.h"

#include <QList>
#include <QString>
#include <QStringList>

class PConfig;
class PConfigBlock;

class PConfigValImpl : public PRefObject
{
public:
    enum Flag {
        Modified = 1,
        Unbound = 2 // a PConfigValImplNew
    };

    PConfigValImpl();
    ~PConfigValImpl() override;

    QString toString() const;
    bool isEmpty() const;
    int toInt() const;
    double toDouble() const;
    bool toBool() const;
    PString toPathString() const;
    QStringList toStringList(QChar separator = QLatin1Char(','), QChar quote = QLatin1Char('"')) const;
    QList<int> toIntList(QChar separator = QLatin1Char(',')) const;
    QList<double> toDoubleList(QChar separator = QLatin1Char(',')) const;
    bool isModified() const;

    // Every write marks the value modified. Writing to an unbound value
    // creates its block and item first and from then on this object stands
    // for the stored value.
    void setValue(const QString &text);
    void setInt(int n);
    void setDouble(double x, int decimals);
    void setBool(bool b);
    void setStringList(const QStringList &list, QChar separator = QLatin1Char(','),
                       QChar quote = QLatin1Char('"'));
    void setDoubleList(const QList<double> &list, QChar separator, int decimals);
    void setModified(bool modified);

    PConfigValImpl &operator=(const QString &text)
    {
        setValue(text);
        return *this;
    }
    PConfigValImpl &operator=(int n)
    {
        setInt(n);
        return *this;
    }

    // The object that holds the text: the stored value an unbound value was
    // bound to, otherwise this one.
    const PConfigValImpl *target() const;

    // Modified and Unbound bits.
    int flags() const;

protected:
    // An unbound value holding its default text.
    explicit PConfigValImpl(const QString &defaultText);
    // Never written after construction in an unbound value.
    const QString &ownText() const { return m_text; }

private:
    Q_DISABLE_COPY(PConfigValImpl)

    PConfigValImpl *target();
    void store(const QString &text);

    QString m_text;
    int m_flags;
    // Separate from m_flags so that it can be tested without the lock.
    const bool m_unbound;
};

// A value for an entry that does not exist yet. It answers with its default
// text until the first write, which creates the block and the item.
class PConfigValImplNew : public PConfigValImpl
{
public:
    PConfigValImplNew(const PRefPtr<PConfig> &config, const QString &key, const QString &blockName,
                      const QString &defaultText);
    PConfigValImplNew(const PRefPtr<PConfigBlock> &block, const QString &key, const QString &defaultText);
    ~PConfigValImplNew() override;

    // The stored value, created on first call together with block and item.
    PRefPtr<PConfigValImpl> bind();
    // The stored value once bound, else null.
    PRefPtr<PConfigValImpl> bound() const;

private:
    QString m_blockName;
    QString m_key;
    PRefPtr<PConfig> m_config;
    PRefPtr<PConfigBlock> m_block;
    PRefPtr<PConfigValImpl> m_bound;
};
