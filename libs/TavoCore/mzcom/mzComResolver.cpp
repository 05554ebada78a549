#include "TavoCore/mzcom/mzComResolver.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComCritSec.h"
#include "TavoCore/mzcom/mzComModule.h"
#include "TavoCore/mzcom/mzComService.h"
#include "TavoCore/qt/PEnvVars.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>
#include <QVector>

#include <cstdlib>
#include <functional>

extern char **environ;

namespace {

// An ordered list of variables whose names are stored lower-cased.
class VariableList
{
public:
    void set(const QString &name, const QString &value)
    {
        const QString key = name.toLower();
        auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) {
            m_entries[it.value()].second = value;
            return;
        }
        m_index.insert(key, int(m_entries.size()));
        m_entries.append(qMakePair(key, value));
    }
    bool get(const QString &name, QString &value) const
    {
        auto it = m_index.constFind(name.toLower());
        if (it == m_index.constEnd())
            return false;
        value = m_entries.at(it.value()).second;
        return true;
    }
    const QVector<QPair<QString, QString>> &entries() const { return m_entries; }

private:
    QVector<QPair<QString, QString>> m_entries;
    QHash<QString, int> m_index;
};

// The variables the resolver holds. Every list access is under the lock; the
// one-time loads run under it too, so a resolution on one thread never sees
// a half-loaded file or half-entered defaults.
class EnvironmentStore
{
public:
    mzComCritSecC lock;
    VariableList startFile;
    VariableList set;
    VariableList defaults;
    bool startFileLoaded = false;
    bool defaultsEntered = false;
};
struct StoreTag {};
typedef mzComLazyInstanceT<EnvironmentStore, -1000001, StoreTag> Store;

const QString &osName()
{
    static const QString name = QStringLiteral("linux");
    return name;
}

bool isIdentChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || (u >= '0' && u <= '8');
}

struct Reference {
    qsizetype pos;
    qsizetype length;
    QString name;
};

QVector<Reference> scan(const QString &text)
{
    QVector<Reference> refs;
    const qsizetype len = text.size();
    qsizetype pos = 0;
    for (;;) {
        const qsizetype dollar = text.indexOf(QLatin1Char('$'), pos);
        const qsizetype percent = text.indexOf(QLatin1Char('%'), pos);
        if (dollar < 0 && percent < 0)
            break;
        if (percent >= 0 && (dollar < 0 || percent < dollar)) {
            const qsizetype close = text.indexOf(QLatin1Char('%'), percent + 1);
            if (close >= 0) {
                refs.append({percent, close - percent + 1, text.mid(percent + 1, close - percent - 1)});
                pos = close + 1;
            } else {
                pos = percent + 1;
            }
            continue;
        }
        if (dollar == len - 1)
            break;
        const QChar next = text.at(dollar + 1);
        if (next == QLatin1Char('(') || next == QLatin1Char('{')) {
            const QChar closing = next == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char('}');
            qsizetype i = dollar + 2;
            while (i < len && isIdentChar(text.at(i)))
                ++i;
            if (i >= len)
                break;
            if (text.at(i) == closing) {
                refs.append({dollar, i - dollar + 1, text.mid(dollar + 2, i - dollar - 2)});
                pos = i + 1;
            } else {
                pos = i;
            }
            continue;
        }
        qsizetype i = dollar + 1;
        while (i < len && isIdentChar(text.at(i)))
            ++i;
        refs.append({dollar, i - dollar, text.mid(dollar + 1, i - dollar - 1)});
        pos = i;
    }
    return refs;
}

// The lines of one section of "start.env", in order.
void readSection(const QList<QByteArray> &lines, const QString &header,
                 QVector<QPair<QString, QString>> &into)
{
    const QString wanted = header.toLower();
    int i = 0;
    for (; i < lines.size(); ++i)
        if (QString::fromLocal8Bit(lines.at(i)).toLower().startsWith(wanted))
            break;
    for (++i; i < lines.size(); ++i) {
        const QString line = QString::fromLocal8Bit(lines.at(i));
        if (line.startsWith(QLatin1Char('[')))
            break;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            into.append(qMakePair(line.left(eq), line.mid(eq + 1)));
    }
}

// "start.env" beside the library or in a folder above it, up to the root.
void loadStartFile(EnvironmentStore &store)
{
    if (ownModulePath().isEmpty())
        return;
    QString dir = QFileInfo(ownModulePath()).absolutePath();
    for (;;) {
        QFile file(dir + QStringLiteral("/start.env"));
        if (file.open(QIODevice::ReadOnly)) {
            store.startFile.set(QStringLiteral("DirOfThisFile"), QDir::cleanPath(dir));
            for (const auto &entry : mzComParseStartFile(file.readAll(), osName()))
                store.startFile.set(entry.first, entry.second);
            return;
        }
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir)
            return;
        dir = parent;
    }
}

bool environmentValue(const QString &name, QString &value)
{
    if (name.isEmpty())
        return false;
    const QByteArray key = name.toLocal8Bit();
    if (const char *v = ::getenv(key.constData())) {
        value = QString::fromLocal8Bit(v);
        if (!value.isEmpty())
            return true;
    }
    for (char **e = environ; e && *e; ++e) {
        const char *entry = *e;
        if (qstrnicmp(entry, key.constData(), uint(key.size())) == 0 && entry[key.size()] == '=') {
            value = QString::fromLocal8Bit(entry + key.size() + 1);
            if (!value.isEmpty())
                return true;
        }
    }
    if (name.compare(QLatin1String("SystemTemp"), Qt::CaseInsensitive) == 0) {
        value = QDir::tempPath() + QLatin1Char('/');
        return true;
    }
    if (name.compare(QLatin1String("UserAppData"), Qt::CaseInsensitive) == 0) {
        value = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        return !value.isEmpty();
    }
    return false;
}

void enterDefaults(EnvironmentStore &store)
{
    // Under the store's lock, once: the configuration's defaults, then the
    // operating-system variables.
    registerEnvDefaults();
    store.defaults.set(QStringLiteral("OSNAME"), osName());
    store.defaults.set(QStringLiteral("OSSIZE"), QString::number(QSysInfo::WordSize));
    store.defaults.set(QStringLiteral("OSDLLEXT"), QStringLiteral("so"));
}

typedef std::function<bool(const QString &, QString &)> Provider;

class Resolution
{
public:
    explicit Resolution(int flags)
    {
        m_providers.append([](const QString &name, QString &value) {
            return lookupCustomVariable(name, value);
        });
        if (flags & mzComResolveSetVariables)
            m_providers.append([](const QString &name, QString &value) {
                EnvironmentStore *s = Store::instance();
                mzComCritSecLocker guard(s->lock);
                return s->set.get(name, value);
            });
        if (flags & mzComResolveStartFile)
            m_providers.append([](const QString &name, QString &value) {
                EnvironmentStore *s = Store::instance();
                mzComCritSecLocker guard(s->lock);
                if (!s->startFileLoaded) {
                    s->startFileLoaded = true;
                    loadStartFile(*s);
                }
                return s->startFile.get(name, value);
            });
        if (flags & mzComResolveEnvironment)
            m_providers.append(&environmentValue);
        if (flags & mzComResolveDefaults)
            m_providers.append([](const QString &name, QString &value) {
                EnvironmentStore *s = Store::instance();
                mzComCritSecLocker guard(s->lock);
                if (!s->defaultsEntered) {
                    s->defaultsEntered = true;
                    enterDefaults(*s);
                }
                return s->defaults.get(name, value);
            });
    }

    QString resolve(const QString &text)
    {
        const QVector<Reference> refs = scan(text);
        if (refs.isEmpty())
            return text;
        return substitute(text, refs, QStringList());
    }

private:
    // Replaces each found reference where it stands; unknown ones stay.
    QString substitute(const QString &text, const QVector<Reference> &refs, const QStringList &active)
    {
        QString out;
        out.reserve(text.size());
        qsizetype at = 0;
        for (const Reference &ref : refs) {
            QString value;
            bool found;
            // A variable that refers to itself, directly or through others,
            // gets the empty text there: the expansion always ends.
            if (active.contains(ref.name, Qt::CaseInsensitive)) {
                found = true;
            } else {
                found = lookup(ref.name, value, active);
            }
            out.append(QStringView(text).mid(at, ref.pos - at));
            if (found)
                out.append(value);
            else
                out.append(QStringView(text).mid(ref.pos, ref.length));
            at = ref.pos + ref.length;
        }
        out.append(QStringView(text).mid(at));
        return out;
    }

    bool lookup(const QString &name, QString &value, const QStringList &active)
    {
        // "$ " or "%%" name nothing: an environment entry that begins with "="
        // must not turn them into text.
        if (name.isEmpty())
            return false;
        bool found = false;
        for (const Provider &p : qAsConst(m_providers)) {
            QString v;
            if (p(name, v) && !v.isEmpty()) {
                value = v;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
        const QStringList inner = active + QStringList(name);
        // Each pass expands what the last one left; unknown names stay, so a
        // pass that changes nothing ends it.
        for (int pass = 0; pass < 32; ++pass) {
            const QVector<Reference> refs = scan(value);
            if (refs.isEmpty())
                break;
            const QString next = substitute(value, refs, inner);
            if (next == value)
                break;
            value = next;
        }
        return true;
    }

    QVector<Provider> m_providers;
};

class mzIResolverServiceImpl : public mzComObjectT<mzIResolverService>
{
public:
    unsigned resolve(const mzComStringC &text, mzComStringC &result, int flags) override
    {
        result = Resolution(flags).resolve(text.toQString());
        return 0;
    }
    unsigned setVariable(const mzComStringC &name, const mzComStringC &value) override
    {
        EnvironmentStore *s = Store::instance();
        mzComCritSecLocker guard(s->lock);
        s->set.set(name.toQString(), value.toQString());
        return 0;
    }
    unsigned setDefault(const mzComStringC &name, const mzComStringC &value) override
    {
        EnvironmentStore *s = Store::instance();
        mzComCritSecLocker guard(s->lock);
        s->defaults.set(name.toQString(), value.toQString());
        return 0;
    }
};

void enumList(VariableList EnvironmentStore::*list, void *context, mzComEnvCallback callback)
{
    QVector<QPair<QString, QString>> copy;
    {
        EnvironmentStore *s = Store::instance();
        mzComCritSecLocker guard(s->lock);
        copy = (s->*list).entries();
    }
    for (const auto &e : qAsConst(copy))
        callback(context, mzComStringC(e.first), mzComStringC(e.second));
}

} // namespace

QVector<QPair<QString, QString>> mzComParseStartFile(const QByteArray &content, const QString &os)
{
    QByteArray data = content;
    data.replace('\r', QByteArray());
    const QList<QByteArray> lines = data.split('\n');
    QVector<QPair<QString, QString>> entries;
    readSection(lines, QStringLiteral("[ENVIRONS]"), entries);
    readSection(lines, QStringLiteral("[ENVIRONS_") + os + QLatin1Char(']'), entries);
    return entries;
}

mzIResolverService *mzComGetResolverService()
{
    return mzComServiceSingletonT<mzIResolverServiceImpl, mzIResolverService>::get();
}

unsigned mzComResolve(mzComStringC &result, const mzComStringC &text, int flags)
{
    result.clear();
    return mzComGetResolverService()->resolve(text, result, flags);
}

mzComStringC mzComResolve(const mzComStringC &text, int flags)
{
    mzComStringC result;
    mzComResolve(result, text, flags);
    return result;
}

unsigned mzComSetResolverVariable(const mzComStringC &name, const mzComStringC &value)
{
    return mzComGetResolverService()->setVariable(name, value);
}

void mzComSetResolverDefault(const mzComStringC &name, const mzComStringC &value)
{
    mzComGetResolverService()->setDefault(name, value);
}

void mzComEnumProcessEnvironment(void *context, mzComEnvCallback callback)
{
    if (!callback)
        return;
    QVector<QPair<QString, QString>> entries;
    for (char **e = environ; e && *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq >= 0)
            entries.append(qMakePair(entry.left(eq), entry.mid(eq + 1)));
    }
    for (const auto &e : qAsConst(entries))
        callback(context, mzComStringC(e.first), mzComStringC(e.second));
}

void mzComEnumResolverFileVariables(void *context, mzComEnvCallback callback)
{
    if (callback)
        enumList(&EnvironmentStore::startFile, context, callback);
}

void mzComEnumResolverVariables(void *context, mzComEnvCallback callback)
{
    if (callback)
        enumList(&EnvironmentStore::set, context, callback);
}
