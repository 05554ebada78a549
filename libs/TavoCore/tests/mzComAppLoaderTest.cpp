#include "PConfigTestUtil.h"

#include "TavoCore/mzcom/mzComAppLoader.h"
#include "TavoCore/mzcom/mzComException.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoCore/mzcom/mzComVariantArray.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Collects what a class factory reports.
class ClassList : public mzComObjectT<mzIClassFactoryEnumerator>
{
public:
    unsigned addClass(mzIUnknown *, const mzIIDS &classId, const mzComStringC &) override
    {
        classes << classId.toString().toQString().mid(5);
        return 0;
    }
    unsigned addPreferredClass(mzIUnknown *, const mzIIDS &classId) override
    {
        exported << classId.toString().toQString().mid(5);
        return 0;
    }
    QStringList classes;
    QStringList exported;
};

class AppLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_setup.isValid());
        m_pid = QString::number(QCoreApplication::applicationPid());
    }
    void writeConfig(const QString &text)
    {
        ASSERT_TRUE(PConfigTest::writeBytes(m_setup.filePath(QStringLiteral("ordomain.cfg")), text.toUtf8()));
    }

    QTemporaryDir m_setup;
    PConfigTest::ScopedVariables m_variables{ { "TESSARO_SETUP", m_setup.path() } };
    QString m_pid;
};

} // namespace

TEST_F(AppLoaderTest, StartsTheConfiguredProgramWithItsCommandLine)
{
    const QString name = QStringLiteral("npoStart") + m_pid;
    const QString program = QCoreApplication::applicationFilePath();
    writeConfig(QStringLiteral("[%1]\nEXE=%2\nARGS=--gtest_filter=mzComChildProcess.Run \"$TESSARO_SETUP/x y\"\n")
                    .arg(name, program));
    const QString record = m_setup.filePath(QStringLiteral("started"));
    qputenv("NPO_MZCOM_CHILD", ("record " + record).toLocal8Bit());
    qint64 pid = 0;
    const bool started = StartApp(name, QStringLiteral("inst"), QStringLiteral("one \"two words\""), pid);
    qunsetenv("NPO_MZCOM_CHILD");
    ASSERT_TRUE(started);
    ASSERT_GT(pid, 0);

    QDeadlineTimer deadline(60000);
    while (!QFile::exists(record) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // (The child's test framework took its own option out of the list.)
    const QStringList seen = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QStringList expected = { QFileInfo(program).absolutePath(),
                                   QStringLiteral("-comname"),
                                   name + QStringLiteral(".inst"),
                                   QStringLiteral("one"),
                                   QStringLiteral("two words"),
                                   m_setup.path() + QStringLiteral("/x y") };
    EXPECT_EQ(seen, expected);

    EXPECT_TRUE(TestAppRunning(pid));
    QFile stop(record + QStringLiteral(".stop"));
    ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    stop.close();
    QDeadlineTimer ended(60000);
    while (TestAppRunning(pid) && !ended.hasExpired())
        QThread::msleep(20);
    EXPECT_FALSE(TestAppRunning(pid));
    EXPECT_TRUE(TestAppRunning(0));

    qint64 none = 0;
    EXPECT_FALSE(StartApp(QStringLiteral("npoNoBlock") + m_pid, QString(), QString(), none));
}

TEST_F(AppLoaderTest, ApplicationsThatCannotServeGiveNoObject)
{
    const QString quitting = QStringLiteral("npoQuit") + m_pid;
    writeConfig(QStringLiteral("[%1]\nEXE=/bin/true\nExportedObjects=\"Npo.Made.%2\",Npo.Other.%2\n"
                               "[npoEmpty%2]\nEXE=\n"
                               "[npoSelf%2]\nEXE=%3\nExportedObjects=Npo.Self.%2\n")
                    .arg(quitting, m_pid, QCoreApplication::applicationFilePath()));

    EXPECT_FALSE(GetAppObject(QStringLiteral("npoUnknown") + m_pid, QString(), false));
    EXPECT_FALSE(GetAppObject(QStringLiteral("npoEmpty") + m_pid, QString(), false));
    // A program that ends without registering its object: given up at once.
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(GetAppObject(quitting, QString(), false));
    EXPECT_LT(clock.elapsed(), 20000);

    mzComPtrC holder = createAppLoaderFactory();
    mzComPtrT<mzIClassFactory> factory(holder);
    ASSERT_TRUE(factory);
    ClassList *list = new ClassList;
    mzComPtrC listHolder(list->unknownInterface());
    ASSERT_EQ(factory->enumClasses(list, nullptr), 0u);
    EXPECT_EQ(list->classes, QStringList({ QStringLiteral("qrvtools.apploader"), QStringLiteral("[0-9a-z.]+.Application") }));
    list->exported.sort();
    EXPECT_EQ(list->exported, QStringList({ QStringLiteral("Npo.Made.") + m_pid, QStringLiteral("Npo.Other.") + m_pid }));

    mzComPtrC made;
    EXPECT_EQ(factory->createInstance(nullptr, mzIIDS(("Npo.Made." + m_pid).toLatin1().constData()), made), 1u);
    EXPECT_EQ(factory->createInstance(nullptr, mzIIDS(("npoUnknown" + m_pid + ".Application").toLatin1().constData()), made), 1u);
    EXPECT_EQ(factory->createInstance(nullptr, mzIIDS("Npo.Never.Exported"), made), 1u);

    // The script object: RunApp of an unknown application gives no object.
    ASSERT_EQ(factory->createInstance(nullptr, mzIIDS("QRVTOOLS.AppLoader"), made), 0u);
    mzComPtrT<mzIDispatch> loader(made);
    ASSERT_TRUE(loader);
    mzComVariantArrayC arguments;
    arguments.append(mzComVariantC(QStringLiteral("npoUnknown") + m_pid));
    arguments.append(mzComVariantC(QString()));
    mzComVariantC result;
    mzComPtrT<mzIException> exception;
    ASSERT_EQ(loader->invokeByName(mzComStringC("RunApp"), mzComCallMethod, arguments, result, exception), 0u);
    mzComPtrC object;
    result.getExt(object);
    EXPECT_FALSE(object);
}
