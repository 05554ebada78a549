// Translator modules found in an installation, their capability caches, and
// conversions through a translator library loaded from the installation
// (the test translator library built beside this program).

#include "TavoGeomCore/translator/tavoformatmgr_p.h"

#include "TavoCore/qt/PConfig.h"
#include "TavoCore/tests/PMessageTestUtil.h"
#include "TavoCore/qt/PPluginLoader.h"
#include "TavoCore/qt/PString.h"
#include "TavoCore/tests/PConfigTestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

namespace {

PFormatCapsItem item(const QString &name, int mode, const QString &ext = QString())
{
    PFormatCapsItem i;
    i.name = name;
    i.mode = mode;
    i.fileExt = ext;
    return i;
}

PFormatCaps sampleCaps()
{
    PFormatCapsItem in = item("STEP", 0, "stp");
    in.desc = QString::fromUtf8("Schnittstelle \xc3\xa4");
    in.hideInGui = true;
    PFormatCapsItem first = item("META3DV2", 2);
    first.costs = 12;
    first.scanMode = true;
    first.versions = QStringList{"A", "B"};
    first.versionDescs = QStringList{"X"};
    first.options = "OPTIONS\n{\n}\n";
    first.group = "";
    PFormatCapsItem second = item("MESH", 0, "stl");
    second.detectMode = true;
    in.outputs = {first, second};
    PFormatCaps caps;
    caps.exclusions = "other,,third";
    caps.inputs = {in, item("EMPTY", 1)};
    return caps;
}

bool isLoadedInProcess(const QString &path)
{
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// One installation per test, under $TESSARO; module names carry the test's
// prefix, since libraries are registered once per key in the process.
class FormatDiscoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_vars = std::make_unique<PConfigTest::ScopedVariables>(
            std::initializer_list<std::pair<const char *, QString>>{{"TESSARO", m_root.path()}});
        translators = expandVariables("$TESSARO/libs/$OSNAME/64/translators");
        scripts = expandVariables("$TESSARO/libs/all/translators");
        bin64 = expandVariables("$TESSARO/bin/$OSNAME/64");
        for (const QString &folder : {translators, scripts, bin64})
            ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override { m_vars.reset(); }

    // Installs a copy of the test translator library (its own file, so the
    // process loads it as a module of its own).
    QString installModule(const QString &name, const char *built = NPO_TEST_TRANSLATOR)
    {
        const QString target = QDir(translators).filePath(name + ".so");
        EXPECT_TRUE(QFile::copy(QString::fromLocal8Bit(built), target));
        return target;
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        EXPECT_TRUE(PConfigTest::writeBytes(path, bytes));
    }
    // Writes the cache block of a module as a module configuration file.
    static void writeCache(const QString &module, int version, qint64 size, const QString &translator,
                           const PFormatCaps &caps)
    {
        const PRefPtr<PConfig> config = PConfig::create(true);
        const QString block = "TRANSLATORS";
        config->value("VERSION", block)->setInt(version);
        config->value("DLLSIZE", block)->setInt(int(size));
        if (!translator.isEmpty()) {
            config->value("DLLDATA_" + translator, block)->setValue(encodeCaps(caps));
            config->value("DLLIFACES_" + translator, block)->setValue("\"mzITranslatorPluginV1\"");
        }
        config->writeFile(PPluginLoader::moduleConfigFileName(module));
        EXPECT_TRUE(QFileInfo::exists(PPluginLoader::moduleConfigFileName(module)));
    }
    static PRefPtr<PConfig> readCache(const QString &module)
    {
        return PConfig::createFromFile(PPluginLoader::moduleConfigFileName(module), true);
    }
    // The messages about this test's installation (modules of earlier tests
    // that failed to load are tried again on every rebuild).
    QStringList ours(const QStringList &texts) const { return texts.filter(m_root.path()); }
    // Runs the scan again over the current installation.
    static void rescan()
    {
        PFormatManagerPrivate &d = PFormatManagerPrivate::instance();
        d.scanned = false;
        d.loadTranslators(true);
    }
    static std::shared_ptr<PFormatPluginLibrary> library(const QString &key)
    {
        PFormatManagerPrivate &d = PFormatManagerPrivate::instance();
        PRecursiveMutexLocker locker(&d.lock);
        return d.libraries.value(key);
    }
    // Converts a text file along the path and returns the result file's text.
    QByteArray convert(PFormatConversionPath &path, const QByteArray &text, QString *resultText = nullptr)
    {
        const QString source = m_root.filePath("in.txt");
        const QString target = m_root.filePath("out.txt");
        QFile::remove(target);
        writeFile(source, text);
        mDllIfaceExecuteIOC record(1);
        mDllIfaceFileNameC input(0);
        input.setNAME(mzComStringC(source));
        record.setINPUTDATA(input.node(), false);
        record.setOUTPUTLOCATION(mzComStringC(target));
        const bool ok = PFormatManager::convertPath(path, record);
        if (resultText)
            *resultText = record.getRESTEXT().qString();
        return ok ? PConfigTest::readBytes(target) : QByteArray("<failed>");
    }

    QString translators;
    QString scripts;
    QString bin64;

private:
    QTemporaryDir m_root;
    std::unique_ptr<PConfigTest::ScopedVariables> m_vars;
};

} // namespace

TEST(FormatCapsTextTest, RoundTripAndDamagedTexts)
{
    const PFormatCaps caps = sampleCaps();
    const QString text = encodeCaps(caps);
    PFormatCaps decoded;
    decodeCaps(decoded, text);
    EXPECT_EQ(encodeCaps(decoded), text);
    ASSERT_EQ(decoded.inputs.size(), 2);
    EXPECT_EQ(decoded.exclusions, "other,,third");
    const PFormatCapsItem &in = decoded.inputs.at(0);
    EXPECT_EQ(in.desc, caps.inputs.at(0).desc);
    EXPECT_TRUE(in.hideInGui);
    EXPECT_TRUE(in.group.isNull());
    ASSERT_EQ(in.outputs.size(), 2);
    EXPECT_EQ(in.outputs.at(0).costs, 12);
    EXPECT_EQ(in.outputs.at(0).mode, 2);
    EXPECT_TRUE(in.outputs.at(0).scanMode);
    EXPECT_FALSE(in.outputs.at(0).group.isNull());
    EXPECT_EQ(in.outputs.at(0).versions, QStringList({"A", "B"}));
    EXPECT_EQ(in.outputs.at(0).options, "OPTIONS\n{\n}\n");
    EXPECT_TRUE(in.outputs.at(1).detectMode);
    EXPECT_EQ(decoded.inputs.at(1).mode, 1);

    // The stream itself: count, items, excludes, packed in Qt's container.
    const QByteArray packed = QByteArray::fromBase64(text.toLatin1());
    const QByteArray stream = qUncompress(packed);
    EXPECT_EQ(stream.left(4), QByteArray("\0\0\0\2", 4));
    PFormatCaps none;
    none.exclusions = "x";
    PFormatCaps readNone;
    decodeCaps(readNone, encodeCaps(none));
    EXPECT_TRUE(readNone.inputs.isEmpty());
    EXPECT_EQ(readNone.exclusions, "x");

    PFormatCaps empty = caps;
    decodeCaps(empty, QString());
    EXPECT_TRUE(empty.inputs.isEmpty());
    EXPECT_TRUE(empty.exclusions.isNull());

    // Cut streams keep the items read before the cut; garbage and a packed
    // size claim far beyond the data read as nothing.
    const QByteArray cut = qCompress(stream.left(stream.size() - 40), 9);
    PFormatCaps partial;
    decodeCaps(partial, QString::fromLatin1(cut.toBase64()));
    EXPECT_EQ(partial.inputs.size(), 1);
    EXPECT_TRUE(partial.exclusions.isNull());
    for (const QByteArray &bad : {QByteArray("not base64 at all"), QByteArray("\x7f\xff\xff\xff\x78\x9c\x03\x00", 8),
                                  packed.left(packed.size() / 2)}) {
        PFormatCaps damaged;
        decodeCaps(damaged, QString::fromLatin1(bad.toBase64()));
        EXPECT_TRUE(damaged.inputs.isEmpty());
    }
}

TEST(FormatCapsTextTest, NormalisedRecordsAndChangeDescriptions)
{
    PFormatCaps offered = sampleCaps();
    offered.inputs[0].mode = 9;
    offered.inputs[0].costs = 5;
    offered.inputs[0].versions = QStringList{"ignored"};
    const PFormatCaps record = normalizedCaps(offered);
    EXPECT_EQ(record.inputs.at(0).mode, 1);
    EXPECT_EQ(record.inputs.at(0).costs, 0);
    EXPECT_TRUE(record.inputs.at(0).versions.isEmpty());
    PFormatCaps again;
    decodeCaps(again, encodeCaps(record));
    EXPECT_EQ(encodeCaps(again), encodeCaps(record));

    PFormatCaps other = record;
    EXPECT_EQ(describeCapsChange(other, record), "equal");
    other.inputs[0].outputs[1].costs = 3;
    EXPECT_EQ(describeCapsChange(other, record), "iopair[0] : outfmt[1] : costs: 3 <> 0");
    other.inputs.removeLast();
    EXPECT_EQ(describeCapsChange(other, record), "iopars.size: 1 <> 2");
    other.exclusions.clear();
    EXPECT_EQ(describeCapsChange(other, record), "excludes");
}

TEST_F(FormatDiscoveryTest, ScanFindsModulesAndConvertsThroughALoadedLibrary)
{
    const QString module = installModule("dsupper");
    // Compiler run-time libraries are skipped, but only in lower case.
    writeFile(QDir(translators).filePath("dsmsvcrt.so"), "runtime");
    writeFile(QDir(translators).filePath("dsvcomp.so"), "runtime");
    const QString broken = QDir(translators).filePath("dsMSVCX.so");
    writeFile(broken, "not a library");
    writeFile(QDir(scripts).filePath("dsconv.vbs"), "' script");
    // Executables count only with a configuration that names translators.
    writeFile(QDir(bin64).filePath("dsproc.exe"), "exe");
    writeFile(QDir(bin64).filePath("dsproc.cfg"), "[TRANSLATORS]\nVERSION=0\n");
    writeFile(QDir(bin64).filePath("dsplain.exe"), "exe");
    writeFile(QDir(bin64).filePath("dsplain.cfg"), "[Options]\nX=1\n");
    writeFile(QDir(bin64).filePath("dsalone.cfg"), "[TRANSLATORS]\nVERSION=0\n");

    ShownMessages shown;
    rescan();

    for (const char *key : {"dsupper/64", "dsMSVCX/64", "dsconv/all", "dsproc/64"})
        EXPECT_TRUE(library(key)) << key;
    for (const char *key : {"dsmsvcrt/64", "dsvcomp/64", "dsplain/64", "dsalone/64"})
        EXPECT_FALSE(library(key)) << key;

    // The damaged file is refused with the user's message; the script and
    // the process cannot run here and say nothing.
    const QString refused = QStringLiteral("Konnte Format-Plugin %1 nicht laden").arg(QDir::toNativeSeparators(broken));
    EXPECT_EQ(ours(shown.texts), QStringList{refused});
    EXPECT_FALSE(library("dsMSVCX/64")->loaded);
    EXPECT_FALSE(library("dsconv/all")->loadModule());
    EXPECT_FALSE(library("dsproc/64")->loadModule());

    // The library registered its translator while it loaded.
    ASSERT_TRUE(library("dsupper/64")->loaded);
    EXPECT_TRUE(isLoadedInProcess(module));
    PFormatConversionPath path = PFormatManager::getConversionPathFor(PFormatKey("TMTEXT", 0), PFormatKey("TMUPPER", 0));
    ASSERT_EQ(path.size(), 1);
    EXPECT_EQ(path.first().currentAlternative().libraryKey, "dsupper/64");
    EXPECT_EQ(path.first().currentAlternative().cost, 106);
    QString resultText;
    EXPECT_EQ(convert(path, "hello module", &resultText), QByteArray("HELLO MODULE"));
    EXPECT_TRUE(resultText.startsWith("upper: run "));

    // Its capabilities went to the cache beside it.
    const PRefPtr<PConfig> cache = readCache(module);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->value("VERSION", "TRANSLATORS")->toInt(), 4);
    EXPECT_EQ(qint64(cache->value("DLLSIZE", "TRANSLATORS")->toInt()), QFileInfo(module).size());
    PFormatCaps cached;
    decodeCaps(cached, cache->value("DLLDATA_upper", "TRANSLATORS")->toString());
    ASSERT_EQ(cached.inputs.size(), 1);
    EXPECT_EQ(cached.inputs.at(0).name, "TMTEXT");
    EXPECT_EQ(cached.inputs.at(0).outputs.at(0).costs, 7);
    EXPECT_EQ(cache->value("DLLIFACES_upper", "TRANSLATORS")->toString(), "\"mzITranslatorPluginV1\"");

    // A second scan finds every key taken; only the module that failed is
    // tried again.
    shown.texts.clear();
    rescan();
    EXPECT_EQ(ours(shown.texts), QStringList{refused});
}

TEST_F(FormatDiscoveryTest, ValidCacheDefersLoadingUntilAConversionRuns)
{
    PFormatCapsItem in = item("DCTEXT", 0, "dct");
    PFormatCapsItem out = item("DCUPPER", 0, "dcu");
    out.costs = 3;
    in.outputs = {out};
    PFormatCaps announced;
    announced.inputs = {in};

    const QString lazy = installModule("dclazy");
    writeCache(lazy, 4, QFileInfo(lazy).size(), "upper", announced);
    // Caches that do not count: older format, other size, no translator.
    const QString old = installModule("dcold");
    writeCache(old, 3, QFileInfo(old).size(), "upper", announced);
    const QString resized = installModule("dcresized");
    writeCache(resized, 4, QFileInfo(resized).size() + 1, "upper", announced);
    const QString bare = installModule("dcbare");
    writeCache(bare, 4, QFileInfo(bare).size(), QString(), announced);

    rescan();

    EXPECT_FALSE(library("dclazy/64")->loaded);
    EXPECT_FALSE(isLoadedInProcess(lazy));
    for (const char *key : {"dcold/64", "dcresized/64", "dcbare/64"})
        EXPECT_TRUE(library(key)->loaded) << key;
    EXPECT_EQ(readCache(old)->value("VERSION", "TRANSLATORS")->toInt(), 4);
    EXPECT_EQ(qint64(readCache(resized)->value("DLLSIZE", "TRANSLATORS")->toInt()), QFileInfo(resized).size());

    // The cached formats are in the graph; running the step loads the module.
    PFormatConversionPath path = PFormatManager::getConversionPathFor(PFormatKey("DCTEXT", 0), PFormatKey("DCUPPER", 0));
    ASSERT_EQ(path.size(), 1);
    EXPECT_EQ(path.first().currentAlternative().libraryKey, "dclazy/64");
    EXPECT_EQ(convert(path, "lazy"), QByteArray("LAZY"));
    EXPECT_TRUE(library("dclazy/64")->loaded);
    EXPECT_TRUE(isLoadedInProcess(lazy));
}

TEST_F(FormatDiscoveryTest, BrokenModulesTakeTheFailurePath)
{
    // A module cut short, and one that loads but registers no translator.
    const QString truncated = installModule("dbcut");
    {
        QFile file(truncated);
        ASSERT_TRUE(file.resize(file.size() / 3));
    }
    const QString empty = installModule("dbempty", NPO_TEST_TRANSLATOR_EMPTY);
    // A cache that announces a translator of the truncated module.
    PFormatCapsItem in = item("DBTEXT", 0, "dbt");
    in.outputs = {item("DBOUT", 0)};
    PFormatCaps announced;
    announced.inputs = {in};
    writeCache(truncated, 4, QFileInfo(truncated).size(), "upper", announced);

    ShownMessages shown;
    rescan();
    const std::shared_ptr<PFormatPluginLibrary> emptyLibrary = library("dbempty/64");
    ASSERT_TRUE(emptyLibrary);
    EXPECT_TRUE(emptyLibrary->loaded);
    EXPECT_TRUE(emptyLibrary->plugins.isEmpty());
    EXPECT_FALSE(emptyLibrary->loadModule() && !emptyLibrary->plugins.isEmpty());
    EXPECT_TRUE(ours(shown.texts).isEmpty());

    // The cut module is known from its cache; the conversion tries to load
    // it, shows the message and fails; the module stays known.
    PFormatConversionPath path = PFormatManager::getConversionPathFor(PFormatKey("DBTEXT", 0), PFormatKey("DBOUT", 0));
    ASSERT_EQ(path.size(), 1);
    EXPECT_EQ(convert(path, "x"), QByteArray("<failed>"));
    const QString refused = QStringLiteral("Konnte Format-Plugin %1 nicht laden").arg(QDir::toNativeSeparators(truncated));
    EXPECT_EQ(ours(shown.texts), QStringList{refused});
    EXPECT_FALSE(library("dbcut/64")->loaded);
    EXPECT_FALSE(isLoadedInProcess(truncated));
    EXPECT_FALSE(library("dbcut/64")->loadModule());
}

TEST_F(FormatDiscoveryTest, RegistrationAndRevocationKeepTheCacheCurrent)
{
    // A translator registered for a module file: its record goes to the
    // module's cache when it is revoked, and stays in the graph.
    const QString module = QDir(translators).filePath("drreg.so");
    writeFile(module, "module file");
    class Fixed : public PFormatTranslatorI
    {
    public:
        PFormatCaps caps() const override
        {
            PFormatCapsItem in = item("DRA", 0);
            in.outputs = {item("DRB", 9)}; // mode cut to three bits
            PFormatCaps c;
            c.inputs = {in};
            return c;
        }
        int convert(mDllIfaceExecuteIOC &) override { return 1; }
        int testPreCond(mDllIfaceExecuteIOC &) override { return 1; }
    };
    auto translator = std::make_shared<Fixed>();
    PFormatManager::registerTranslatorPlugin(module, "fixed", translator);
    PFormatConversionPath path = PFormatManager::getConversionPathFor(PFormatKey("DRA", 0), PFormatKey("DRB", 1));
    ASSERT_EQ(path.size(), 1);
    EXPECT_TRUE(PFormatManager::testPathPrecond(path, nullptr));

    PFormatManager::revokePlugin(translator.get());
    const PRefPtr<PConfig> cache = readCache(module);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->value("VERSION", "TRANSLATORS")->toInt(), 4);
    EXPECT_EQ(cache->value("DLLDATA_fixed", "TRANSLATORS")->toString(), encodeCaps(normalizedCaps(translator->caps())));
    EXPECT_FALSE(library("drreg/64")->capsDirty);

    // Revoked: the conversion is still known, but nothing answers it.
    path = PFormatManager::getConversionPathFor(PFormatKey("DRA", 0), PFormatKey("DRB", 1));
    ASSERT_EQ(path.size(), 1);
    EXPECT_FALSE(PFormatManager::testPathPrecond(path, nullptr));

    // Registering the same capabilities again changes nothing that needs
    // writing; other capabilities do.
    PFormatManager::registerTranslatorPlugin(module, "fixed", translator);
    EXPECT_FALSE(library("drreg/64")->capsDirty);
    auto echo = std::make_shared<Fixed>();
    PFormatManager::registerTranslatorPlugin(module, "second", echo);
    EXPECT_TRUE(library("drreg/64")->capsDirty);
    PFormatManager::revokePlugin(echo.get());
    PFormatManager::revokePlugin(translator.get());

    // A translator the module no longer has leaves the cache on the next write.
    const std::shared_ptr<PFormatPluginLibrary> lib = library("drreg/64");
    {
        PRecursiveMutexLocker locker(&PFormatManagerPrivate::instance().lock);
        lib->plugins.remove("fixed");
        lib->plugins.remove("second");
        lib->plugin("other");
        EXPECT_TRUE(lib->saveCaps());
        EXPECT_FALSE(lib->saveCaps());
    }
    const QStringList keys = readCache(module)->items("TRANSLATORS");
    EXPECT_FALSE(keys.contains("DLLDATA_fixed", Qt::CaseInsensitive));
    EXPECT_TRUE(keys.contains("DLLDATA_other", Qt::CaseInsensitive));
}
