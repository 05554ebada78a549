// Conversion graph, path search and path runs of the format manager, driven
// by translators registered in process.

#include "TavoGeomCore/translator/tavoformatmgr.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

PFormatCapsItem output(const QString &name, int mode, int costs = 0, const QString &ext = QString())
{
    PFormatCapsItem item;
    item.name = name;
    item.mode = mode;
    item.costs = costs;
    item.fileExt = ext;
    return item;
}

PFormatCaps caps(const PFormatCapsItem &in, const QList<PFormatCapsItem> &outs)
{
    PFormatCaps c;
    PFormatCapsItem input = in;
    input.outputs = outs;
    c.inputs.append(input);
    return c;
}

class FakeTranslator : public PFormatTranslatorI
{
public:
    typedef std::function<int(mDllIfaceExecuteIOC &)> Run;
    FakeTranslator(const PFormatCaps &c, Run run = Run(), int precond = 1)
        : m_caps(c), m_run(std::move(run)), m_precond(precond)
    {
    }
    PFormatCaps caps() const override { return m_caps; }
    int convert(mDllIfaceExecuteIOC &record) override
    {
        ++calls;
        return m_run ? m_run(record) : 1;
    }
    int testPreCond(mDllIfaceExecuteIOC &) override { return m_precond; }
    int calls = 0;

private:
    PFormatCaps m_caps;
    Run m_run;
    int m_precond;
};

// Registers translators for one test and takes them away afterwards; format
// names carry the test's prefix, since the manager is process-wide.
class FormatManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const auto &t : m_registered)
            PFormatManager::revokePlugin(t.get());
    }
    std::shared_ptr<FakeTranslator> add(const QString &module, const QString &name, const PFormatCaps &c,
                                        FakeTranslator::Run run = FakeTranslator::Run(), int precond = 1)
    {
        auto t = std::make_shared<FakeTranslator>(c, std::move(run), precond);
        PFormatManager::registerTranslatorPlugin(module, name, t);
        m_registered.append(t);
        return t;
    }
    QList<std::shared_ptr<FakeTranslator>> m_registered;
};

QStringList stepsOf(const PFormatConversionPath &path)
{
    QStringList out;
    for (const mDllIfaceFmtConvPathElmC &step : path)
        out << step.inputFormat().name + QLatin1String(">") + step.outputFormat().name;
    return out;
}

} // namespace

TEST(FormatKeyTest, EqualityAndLookup)
{
    EXPECT_EQ(PFormatKey("step", 0), PFormatKey("STEP", -1));
    EXPECT_NE(PFormatKey("STEP", 0), PFormatKey("STEP", 1));
    const QList<PFormatKey> keys{PFormatKey("MESH", 0), PFormatKey("MESH", 2)};
    EXPECT_EQ(indexOfFormatKey(keys, PFormatKey("MESH", 2)), 1);
    EXPECT_EQ(indexOfFormatKey(keys, PFormatKey("MESH", -1)), 0);
    EXPECT_EQ(indexOfFormatKey(keys, PFormatKey("MESH", -1), -1), 1);
    EXPECT_EQ(PFormatKey().name, QString(""));
    EXPECT_FALSE(PFormatKey().name.isNull());

    PFormatDescr meta;
    defaultGroup(meta, "meta3dv1");
    EXPECT_EQ(meta.group, "NEUTRAL3D");
    PFormatDescr pdf;
    defaultGroup(pdf, "PDF");
    EXPECT_TRUE(pdf.group.isNull());
    PFormatDescr mesh;
    mesh.group = "";
    defaultGroup(mesh, "MESH");
    EXPECT_EQ(mesh.group, "");
}

TEST(FormatKeyTest, LibraryKeys)
{
    EXPECT_EQ(PFormatManager::makeLibraryKey("/opt/t/libs/linux/64/translators/stepx.so"), "stepx/64");
    EXPECT_EQ(PFormatManager::makeLibraryKey("/opt/t/bin/linux/32/conv.tar.exe"), "conv/32");
    EXPECT_EQ(PFormatManager::makeLibraryKey("/opt/t/libs/all/translators/conv.vbs"), "conv/all");
    EXPECT_EQ(PFormatManager::makeLibraryKey("/opt/plain.so"), "plain");
}

TEST_F(FormatManagerTest, CheapestPathWithSelfStepsAroundEveryStep)
{
    add("/m/64/pa.so", "AtoB", caps(output("TP1A", 0), {output("TP1B", 0, 0, "b")}));
    add("/m/64/pb.so", "BtoC", caps(output("TP1B", 0), {output("TP1C", 0)}));
    // The direct translator costs more than the chain through B.
    add("/m/32/pd.so", "AtoC", caps(output("TP1A", 0), {output("TP1C", 0, 150)}));
    add("/m/64/ps.so", "BfixA", caps(output("TP1A", 0), {output("TP1A", 0)}));
    add("/m/64/ps2.so", "BfixB", caps(output("TP1B", 0), {output("TP1B", 0)}));

    const PFormatConversionPath path = PFormatManager::getConversionPathFor(PFormatKey("tp1a", 0), PFormatKey("TP1C", 0));
    EXPECT_EQ(stepsOf(path), QStringList({"TP1A>TP1A", "TP1A>TP1B", "TP1B>TP1B", "TP1B>TP1B", "TP1B>TP1C"}));
    EXPECT_EQ(PFormatManager::getConversionCostFor(PFormatKey("TP1A", 0), PFormatKey("TP1C", 0)), 99 + 99);
    EXPECT_EQ(path.at(1).currentAlternative().translatorName, "AtoB");

    // Same node, unknown format, no edge: no path.
    EXPECT_TRUE(PFormatManager::getConversionPathFor(PFormatKey("TP1A", 0), PFormatKey("TP1A", 0)).isEmpty());
    EXPECT_TRUE(PFormatManager::getConversionPathFor(PFormatKey("TP1A", 0), PFormatKey("TP1NONE", 0)).isEmpty());
    EXPECT_TRUE(PFormatManager::getConversionPathFor(PFormatKey("TP1C", 0), PFormatKey("TP1A", 0)).isEmpty());
    // Any medium finds the file form.
    EXPECT_EQ(PFormatManager::getConversionPathFor(PFormatKey("TP1B", 0), PFormatKey("TP1C", -1)).size(), 2);
}

TEST_F(FormatManagerTest, EdgesPerModuleAndCostOrder)
{
    // Two translators of one module for one pair: the first met gives the edge.
    PFormatCaps both = caps(output("TP2A", 0), {output("TP2B", 0, 5)});
    add("/m/32/one.so", "first", both);
    add("/m/32/one.so", "second", both);
    // Same costs from a 64-bit module: one cheaper, sorted first.
    add("/m/64/other.so", "wide", both);

    PFormatConversionPath path = PFormatManager::getConversionPathFor(PFormatKey("TP2A", 0), PFormatKey("TP2B", 0));
    ASSERT_EQ(path.size(), 1);
    ASSERT_EQ(path.first().alternativeCount(), 2);
    EXPECT_EQ(path.first().alternative(0).libraryKey, "other/64");
    EXPECT_EQ(path.first().alternative(0).cost, 104);
    EXPECT_EQ(path.first().alternative(1).translatorName, "first");
    EXPECT_EQ(path.first().alternative(1).cost, 105);
}

TEST_F(FormatManagerTest, ExclusionsAndRevokedTranslators)
{
    PFormatCaps excluding = caps(output("TP3A", 0), {output("TP3B", 0)});
    excluding.exclusions = "TP3other,,TP3gone";
    add("/m/32/ex.so", "TP3excluder", excluding);
    auto other = add("/m/32/ot.so", "TP3other", caps(output("TP3A", 0), {output("TP3C", 0)}));
    EXPECT_TRUE(PFormatManager::getConversionPathFor(PFormatKey("TP3A", 0), PFormatKey("TP3C", 0)).isEmpty());
    EXPECT_EQ(PFormatManager::getConversionPathFor(PFormatKey("TP3A", 0), PFormatKey("TP3B", 0)).size(), 1);

    auto late = add("/m/32/late.so", "TP3late", caps(output("TP3A", 0), {output("TP3D", 0)}));
    EXPECT_EQ(PFormatManager::getConversionPathFor(PFormatKey("TP3A", 0), PFormatKey("TP3D", 0)).size(), 1);
    // A revoked translator keeps its capabilities: the conversion stays
    // known, but nothing answers it any more.
    PFormatManager::revokePlugin(late.get());
    PFormatConversionPath revoked = PFormatManager::getConversionPathFor(PFormatKey("TP3A", 0), PFormatKey("TP3D", 0));
    ASSERT_EQ(revoked.size(), 1);
    EXPECT_FALSE(PFormatManager::testPathPrecond(revoked, nullptr));
}

TEST_F(FormatManagerTest, PreconditionAndDetection)
{
    PFormatCaps detecting = caps(output("TP4A", 0, 0, "tpa"), {output("TP4B", 2)});
    detecting.inputs[0].outputs[0].detectMode = true;
    add("/m/32/det.so", "detector", detecting, [](mDllIfaceExecuteIOC &r) {
        const mzComStringC name = mDllIfaceFileNameC(r.getINPUTDATA(), false).getNAME();
        return r.getTRANSFERMODE() == 1 && name.qString().endsWith("good.tpa", Qt::CaseInsensitive) ? 1 : 0;
    });
    add("/m/32/ref.so", "refuser", caps(output("TP4B", 2), {output("TP4C", 2)}), {}, 0);

    PFormatConversionPath refused = PFormatManager::getConversionPathFor(PFormatKey("TP4A", 0), PFormatKey("TP4C", 2));
    ASSERT_EQ(refused.size(), 2);
    EXPECT_FALSE(PFormatManager::testPathPrecond(refused, nullptr));
    PFormatConversionPath accepted = PFormatManager::getConversionPathFor(PFormatKey("TP4A", 0), PFormatKey("TP4B", 2));
    EXPECT_TRUE(PFormatManager::testPathPrecond(accepted, nullptr));
    PFormatConversionPath empty;
    EXPECT_TRUE(PFormatManager::testPathPrecond(empty, nullptr));
    EXPECT_FALSE(PFormatManager::detectPath(empty, "x.tpa"));

    EXPECT_EQ(PFormatManager::getConversionPathForFile("/data/good.TPA", PFormatKey("TP4B", 2)).size(), 1);
    EXPECT_TRUE(PFormatManager::getConversionPathForFile("/data/bad.tpa", PFormatKey("TP4B", 2)).isEmpty());
    EXPECT_TRUE(PFormatManager::getConversionPathForFile("/data.tpa/noext", PFormatKey("TP4B", 2)).isEmpty());
}

TEST_F(FormatManagerTest, RunPassesDataThroughTemporaryFilesAndLeavesResultText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath("in.tp5");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello");
    }
    QStringList seenVersions;
    QString intermediate;
    // Each step appends its name to the file content: file -> file -> tree -> file.
    auto fileStep = [&](const char *tag) {
        return [&, tag](mDllIfaceExecuteIOC &r) {
            seenVersions << r.getVERSION().qString();
            QFile in(mDllIfaceFileNameC(r.getINPUTDATA(), false).getNAME().qString());
            if (!in.open(QIODevice::ReadOnly)) {
                r.setRESTEXT(mzComStringC("cannot read"));
                return 0;
            }
            const QString target = r.getOUTPUTLOCATION().qString();
            if (QLatin1String(tag) == QLatin1String("1"))
                intermediate = target;
            QFile out(target);
            if (!out.open(QIODevice::WriteOnly))
                return 0;
            out.write(in.readAll() + tag);
            r.setRESTEXT(mzComStringC(QStringLiteral("step %1 done").arg(tag)));
            return 1;
        };
    };
    add("/m/32/s1.so", "s1", caps(output("TP5A", 0, 0, "tp5"), {output("TP5B", 0, 0, "tpb")}), fileStep("1"));
    add("/m/32/s2.so", "s2", caps(output("TP5B", 0), {output("TP5C", 0)}), fileStep("2"));

    PFormatConversionPath path = PFormatManager::getConversionPathFor(PFormatKey("TP5A", 0), PFormatKey("TP5C", 0));
    ASSERT_EQ(path.size(), 2);
    mDllIfaceExecuteIOC record(1);
    mDllIfaceFileNameC input(0);
    input.setNAME(mzComStringC(source));
    record.setINPUTDATA(input.node(), false);
    record.setOUTPUTLOCATION(mzComStringC(dir.filePath("out.tpc")));
    record.setVERSION(mzComStringC("V2"));

    ASSERT_TRUE(PFormatManager::convertPath(path, record));
    EXPECT_EQ(record.getRESTEXT().qString(), "step 2 done");
    EXPECT_EQ(seenVersions, QStringList({"", "V2"}));
    EXPECT_EQ(mDllIfaceFileNameC(record.getOUTPUTDATA(), false).getNAME().qString(), dir.filePath("out.tpc"));
    EXPECT_EQ(record.getINPUTDATA(), nullptr);
    QFile result(dir.filePath("out.tpc"));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("hello12"));
    EXPECT_TRUE(QFileInfo(intermediate).fileName().startsWith("mdlltmp_"));
    EXPECT_TRUE(intermediate.endsWith(".tpb"));
    EXPECT_FALSE(QFile::exists(intermediate));

    // A failing first step: no output data, its text stays, the later step never runs.
    mDllIfaceExecuteIOC failing(1);
    mDllIfaceFileNameC missing(0);
    missing.setNAME(mzComStringC(dir.filePath("missing.tp5")));
    failing.setINPUTDATA(missing.node(), false);
    failing.setOUTPUTLOCATION(mzComStringC(dir.filePath("never.tpc")));
    const int secondCalls = m_registered.at(1)->calls;
    EXPECT_FALSE(PFormatManager::convertPath(path, failing));
    EXPECT_EQ(failing.getRESTEXT().qString(), "cannot read");
    EXPECT_EQ(failing.getOUTPUTDATA(), nullptr);
    EXPECT_EQ(m_registered.at(1)->calls, secondCalls);
    EXPECT_FALSE(QFile::exists(dir.filePath("never.tpc")));
}

TEST(ConversionPathElementTest, CopiesOwnTheirPages)
{
    mDllIfaceFmtConvPathElmC element(0, 0, 0);
    EXPECT_FALSE(element.hasTransferOptionPages());
    mDllIfaceFmtConvPathElmC unfilled(element);
    EXPECT_FALSE(unfilled.hasTransferOptionPages());
    unfilled.transferOptionPages().appendStringValue(mzComStringC("x"));
    EXPECT_FALSE(element.hasTransferOptionPages());

    mDllIfaceFmtConvPathElmC copy(unfilled);
    copy.transferOptionPages().appendStringValue(mzComStringC("y"));
    EXPECT_EQ(unfilled.transferOptionPages().childCount(), 1);
    EXPECT_EQ(copy.transferOptionPages().childCount(), 2);
}

TEST(ExecuteRecordTest, DataSlotsAndDefaults)
{
    mDllIfaceExecuteIOC record(1);
    EXPECT_EQ(record.getOUTPUTDATA(), nullptr);
    EXPECT_FALSE(record.hasChild(mzComStringC("OUTPUTDATA")));
    int ok = 1;
    EXPECT_EQ(record.getINMODE(&ok), 0);
    EXPECT_EQ(ok, 0);
    EXPECT_TRUE(record.hasINMODE());

    mDllIfaceFileNameC first(0), second(0);
    record.setINPUTDATA(first.node(), false);
    record.setINPUTDATA(second.node(), true);
    EXPECT_EQ(record.childCount() - 1, 1); // INMODE plus one INPUTDATA
    EXPECT_NE(record.getINPUTDATA(), second.node());
    metaTreeStore::freeNode(second.node());
    EXPECT_TRUE(mDllIfaceExecuteIOC::isExecuteIO(record.node()));
    EXPECT_FALSE(mDllIfaceExecuteIOC::isExecuteIO(mDllIfaceFileNameC(record.getINPUTDATA(), false).node()));
}

TEST(OptionPageListTest, ApplyReplacesPagesById)
{
    mDllIfaceOptionPageListC target(metaObjectC(mzComStringC("OPTPAGES{OPTPAGE{ID{\"a\"} V{1}} OPTPAGE{ID{\"b\"} V{2}}}"), true, false));
    ASSERT_TRUE(target.hasNode());
    const metaObjectC given(mzComStringC("OPTPAGES{OPTPAGE{ID{\"B\"} V{3}} OPTPAGE{ID{\"c\"} V{4}}}"), true, false);
    target.applyPages(given);
    const metaObjectC expected(mzComStringC("OPTPAGES{OPTPAGE{ID{\"a\"} V{1}} OPTPAGE{ID{\"B\"} V{3}} OPTPAGE{ID{\"c\"} V{4}}}"), true, false);
    EXPECT_TRUE(metaTreeStore::treesEqual(target.node(), expected.node(), true))
        << target.writeToString(true).qString().toStdString();
}
