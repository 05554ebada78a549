#pragma once
// Helpers shared by the configuration tests.

#include "TavoCore/qt/PConfig.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QtGlobal>
#include <QTextStream>

namespace PConfigTest {

inline int parseBytes(const PRefPtr<PConfig> &config, const QByteArray &bytes, bool update = false)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QTextStream stream(&buffer);
    return config->parse(stream, update);
}

inline PRefPtr<PConfig> fromBytes(const QByteArray &bytes, bool caseInsensitive = true)
{
    PRefPtr<PConfig> config = PConfig::create(caseInsensitive);
    parseBytes(config, bytes);
    return config;
}

inline QByteArray toBytes(const PRefPtr<PConfig> &config, int *result = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QTextStream stream(&buffer);
    const int r = config->write(stream);
    if (result)
        *result = r;
    return buffer.data();
}

const QByteArray Utf8Mark("\xEF\xBB\xBF");

// The written text without its UTF-8 byte-order mark.
inline QByteArray toText(const PRefPtr<PConfig> &config)
{
    QByteArray bytes = toBytes(config);
    if (bytes.startsWith(Utf8Mark))
        bytes.remove(0, Utf8Mark.size());
    return bytes;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets (or with a null value removes) a process environment variable for the
// life of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QString &value)
        : m_name(name)
        , m_wasSet(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    Q_DISABLE_COPY(ScopedEnv)
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace PConfigTest
