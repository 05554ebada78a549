#pragma once
// The core library's string type and its list.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// A QString with the library's constructors; the two convert freely into each
// other. 8-bit C strings are read as Latin-1.
class PString : public QString
{
public:
    PString() noexcept = default;
    PString(const QString &other) noexcept : QString(other) {}
    PString(QString &&other) noexcept : QString(std::move(other)) {}
    PString(const char *latin1) : QString(QString::fromLatin1(latin1)) {}
    PString(QLatin1String latin1) : QString(latin1) {}
    PString(QChar c) : QString(c) {}
    PString(QStringView view) : QString(view.toString()) {}
    PString(const QChar *unicode, qsizetype size) : QString(unicode, size) {}
};

inline size_t qHash(const PString &key, size_t seed = 0) noexcept
{
    return qHash(static_cast<const QString &>(key), seed);
}

class PStringList : public QList<PString>
{
public:
    using QList<PString>::QList;
    PStringList() = default;
    PStringList(const QList<PString> &other) : QList<PString>(other) {}
    PStringList(const QStringList &other) : QList<PString>(other.cbegin(), other.cend()) {}

    // Appends the elements, in order, to the end of target.
    void appendStrings(QStringList &target) const;
    QStringList toQStringList() const;
};

Q_DECLARE_METATYPE(PString)
Q_DECLARE_METATYPE(PStringList)
