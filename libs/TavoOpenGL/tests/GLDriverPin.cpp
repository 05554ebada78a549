// Mesa's driver modules are unloaded when the program ends, after which the
// leak checker can no longer name them and its suppressions for system
// libraries miss their allocations. Pinning the loaded drivers at the end of
// the test run keeps them named.
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

class PinGLDrivers : public ::testing::Environment
{
public:
    void TearDown() override
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return;
        static const QRegularExpression driver(QStringLiteral("(/\\S*(_dri\\.so|libGLX_mesa\\.so\\S*|libgallium\\S*\\.so))$"));
        QSet<QString> done;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const QRegularExpressionMatch m = driver.match(QString::fromLocal8Bit(line.trimmed()));
            if (!m.hasMatch() || done.contains(m.captured(1)))
                continue;
            done.insert(m.captured(1));
            // Already loaded: this only marks the module as never unloaded.
            dlopen(m.captured(1).toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
    }
};

::testing::Environment *const s_pin = ::testing::AddGlobalTestEnvironment(new PinGLDrivers);

} // namespace
