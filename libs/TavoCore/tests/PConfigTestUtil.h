#pragma once
// Helpers shared by the configuration tests.

#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/PEnvVars.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QTextStream>

#include <initializer_list>
#include <utility>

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

// Variables seen by the calling thread before every other source of the
// resolver, for the life of the object.
class ScopedVariables
{
public:
    ScopedVariables(std::initializer_list<std::pair<const char *, QString>> variables)
        : m_set(QStringLiteral("TESTENV"))
    {
        for (const auto &v : variables)
            m_set.set(QLatin1String(v.first), v.second);
        PEnvVarsRegistry::instance()->addThreadSet(&m_set);
    }
    ~ScopedVariables() { PEnvVarsRegistry::instance()->removeSet(&m_set); }

private:
    Q_DISABLE_COPY(ScopedVariables)
    PCustomEnvVars m_set;
};

} // namespace PConfigTest
