#include "TavoCore/qt/PLibrary.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Restores PATH and the dependent-library folder when a test ends.
class PLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedPath = qgetenv("PATH");
        savedDependent = PLibrary::dependentLibraryPath();
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        PLibrary::setDependentLibraryPath(savedDependent);
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Builds a small shared library from C source; false without a compiler.
    bool buildLibrary(const QString &folder, const QString &name, const QByteArray &source,
                      const QStringList &linkArguments = {})
    {
        const QString compiler = QStandardPaths::findExecutable(QStringLiteral("cc"));
        if (compiler.isEmpty())
            return false;
        QDir().mkpath(folder);
        const QString sourceFile = QDir(folder).filePath(name + QStringLiteral(".c"));
        writeFile(sourceFile, source);
        const QString soname = QStringLiteral("lib") + name + QStringLiteral(".so");
        QProcess cc;
        cc.start(compiler, QStringList{ QStringLiteral("-shared"), QStringLiteral("-fPIC"), QStringLiteral("-o"),
                                        QDir(folder).filePath(soname), sourceFile,
                                        QStringLiteral("-Wl,-soname,") + soname }
                               + linkArguments);
        if (!cc.waitForFinished(60000) || cc.exitCode() != 0) {
            ADD_FAILURE() << cc.readAllStandardError().constData();
            return false;
        }
        return true;
    }

    // A dependency dep<tag>.so and a module mod<tag>.so in moduleFolder that
    // needs it; mod_value() answers the dependency's value plus one.
    bool buildPair(const QString &tag, const QString &depFolder, const QString &moduleFolder)
    {
        return buildLibrary(depFolder, QStringLiteral("pdep") + tag, "int dep_value(void) { return 41; }\n")
            && buildLibrary(moduleFolder, QStringLiteral("pmod") + tag,
                            "int dep_value(void);\nint mod_value(void) { return dep_value() + 1; }\n",
                            { QStringLiteral("-L") + depFolder, QStringLiteral("-lpdep") + tag });
    }

    static int callModValue(PLibrary &library)
    {
        typedef int (*ValueFn)();
        ValueFn fn = reinterpret_cast<ValueFn>(library.resolve("mod_value"));
        return fn ? fn() : -1;
    }

    QTemporaryDir dir;
    QByteArray savedPath;
    QString savedDependent;
};

} // namespace

TEST_F(PLibraryTest, OptionsApplyEvenWhenTheLoadFails)
{
    const QString a = path(QStringLiteral("a"));
    const QString b = path(QStringLiteral("b/./c/../b"));
    writeFile(path(QStringLiteral("libmissing.cfg")),
              "[Options]\nAddLibPath=" + a.toUtf8() + "\nAddLibPath=" + b.toUtf8()
                  + "\nPreLoadLib=" + path(QStringLiteral("libalsomissing.so")).toUtf8()
                  + "\nOther=ignored\n");
    // Each asks for the other: neither is prepared twice.
    writeFile(path(QStringLiteral("libalsomissing.cfg")),
              "[Options]\nAddLibPath=" + path(QStringLiteral("z")).toUtf8() + "\nPreLoadLib="
                  + path(QStringLiteral("libmissing.so")).toUtf8() + "\n");

    const QByteArray before = qgetenv("PATH");
    PLibrary library(path(QStringLiteral("libmissing.so")));
    EXPECT_FALSE(library.load());
    EXPECT_FALSE(library.errorString().isEmpty());

    const QString sep = QDir::listSeparator();
    const QString expected = path(QStringLiteral("z")) + sep + path(QStringLiteral("b/b")) + sep + a + sep;
    const QString now = QString::fromLocal8Bit(qgetenv("PATH"));
    EXPECT_TRUE(now.startsWith(expected)) << now.toStdString();
    EXPECT_TRUE(now.endsWith(QString::fromLocal8Bit(before)));

    // Without a configuration nothing changes.
    const QByteArray unchanged = qgetenv("PATH");
    PLibrary plain(path(QStringLiteral("libnothing.so")));
    EXPECT_FALSE(plain.load());
    EXPECT_EQ(qgetenv("PATH"), unchanged);
}

TEST_F(PLibraryTest, DamagedFilesFailCleanly)
{
    writeFile(path(QStringLiteral("libgarbage.so")), QByteArray(4096, '\x7f'));
    writeFile(path(QStringLiteral("libheader.so")), QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(200, '\xff'));
    writeFile(path(QStringLiteral("libempty.so")), QByteArray());
    for (const char *name : { "libgarbage.so", "libheader.so", "libempty.so" }) {
        SCOPED_TRACE(name);
        PLibrary library(path(QString::fromLatin1(name)));
        EXPECT_FALSE(library.load());
        EXPECT_EQ(library.resolve("anything"), nullptr);
    }
}

TEST_F(PLibraryTest, DependenciesFromPreloadsSearchFoldersAndTheDependentFolder)
{
    const QString deps = path(QStringLiteral("deps"));
    if (!buildPair(QStringLiteral("A"), deps, dir.path()) || !buildPair(QStringLiteral("B"), deps, dir.path())
        || !buildPair(QStringLiteral("C"), deps, dir.path()))
        GTEST_SKIP() << "no C compiler to build the fake modules";

    // Truncated copies of a real module are refused without harm.
    QFile real(path(QStringLiteral("libpmodA.so")));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray bytes = real.readAll();
    for (int cut : { 64, 300, int(bytes.size() / 2) }) {
        const QString name = QStringLiteral("libcut%1.so").arg(cut);
        writeFile(path(name), bytes.left(cut));
        EXPECT_FALSE(PLibrary(path(name)).load()) << cut;
    }

    // The system loader alone does not find the dependency.
    PLibrary unaided(path(QStringLiteral("libpmodA.so")));
    PLibrary::setDependentLibraryPath(QString());
    EXPECT_FALSE(unaided.load());

    writeFile(path(QStringLiteral("libpmodA.cfg")),
              "[Options]\nPreLoadLib=" + QDir(deps).filePath(QStringLiteral("libpdepA.so")).toUtf8() + "\n");
    PLibrary preloaded(path(QStringLiteral("libpmodA.so")));
    EXPECT_TRUE(preloaded.load()) << preloaded.errorString().toStdString();
    EXPECT_EQ(callModValue(preloaded), 42);

    PLibrary dependent(path(QStringLiteral("libpmodB.so")));
    PLibrary::setDependentLibraryPath(deps);
    EXPECT_EQ(callModValue(dependent), 42);
    EXPECT_EQ(dependent.resolve("no_such_symbol"), nullptr);
    EXPECT_FALSE(dependent.errorString().isEmpty());

    PLibrary::setDependentLibraryPath(QString());
    writeFile(path(QStringLiteral("libpmodC.cfg")), "[Options]\nAddLibPath=" + deps.toUtf8() + "\n");
    PLibrary searched(path(QStringLiteral("libpmodC.so")));
    EXPECT_EQ(callModValue(searched), 42);
    // Once loaded, the options are not applied again.
    const QByteArray afterLoad = qgetenv("PATH");
    EXPECT_NE(searched.resolve("mod_value"), nullptr);
    EXPECT_EQ(qgetenv("PATH"), afterLoad);
}
