#include "metaTestUtil.h"

#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssNativePoolReaderC.h"
#include "TavoGeomCore/asskernel/AssPoolC.h"
#include "TavoGeomCore/asskernel/AssPoolItemNativeC.h"
#include "TavoGeomCore/asskernel/AssRefItemNativeC.h"
#include "TavoGeomCore/schema/kFormDoc.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString dataDir = QStringLiteral(NPO_TEST_DATA "/native");

QString poolFile(const char *name)
{
    return dataDir + u'/' + QLatin1String(name);
}

void setUpReader(AssNativePoolReaderC &reader, AssMainC *main)
{
    reader.setMain(main);
    reader.setUsePool(true);
    reader.setPoolDirectory(dataDir);
    reader.setProjectFile(dataDir + QStringLiteral("/gear.prj"));
}

QStringList strings(const PStringList &list)
{
    return list.toQStringList();
}

std::unique_ptr<AssItemNativeC> loadGear(AssMainC &main)
{
    AssNativePoolReaderC reader;
    setUpReader(reader, &main);
    std::unique_ptr<AssItemNativeC> item(reader.loadPoolFile(poolFile("gear.pol"), nullptr));
    EXPECT_FALSE(reader.failed()) << reader.errorText().toStdString();
    return item;
}

} // namespace

TEST(AssNativePoolReader, PoolFileBecomesTreeOfNativeItems)
{
    AssMainC main;
    AssNativePoolReaderC reader;
    setUpReader(reader, &main);
    std::unique_ptr<AssItemNativeC> gear(reader.loadPoolFile(poolFile("gear.pol"), nullptr));
    ASSERT_TRUE(gear);
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(reader.registeredCount(), 0); // emptied when the load ends

    EXPECT_EQ(gear->cadIdent(), QStringLiteral("GEAR"));
    EXPECT_EQ(gear->itemName(), QStringLiteral("GEAR"));
    EXPECT_EQ(gear->rootIdent(), QStringLiteral("GEAR"));
    EXPECT_EQ(gear->cadSystem(), QStringLiteral("SWX"));
    EXPECT_EQ(gear->defaultNB(), QStringLiteral("Gear $L. mm"));
    EXPECT_EQ(gear->defaultNN(), QStringLiteral("Gear"));
    EXPECT_EQ(gear->defaultNT(), QStringLiteral("Spur gear"));
    EXPECT_EQ(gear->defaultLINA(), QStringLiteral("G-100"));
    EXPECT_EQ(gear->visName(), QStringLiteral("Gear visible"));
    EXPECT_EQ(gear->visDesc(), QStringLiteral("A spur gear"));
    EXPECT_EQ(strings(gear->usedFiles()), QStringList({"gear.sldasm", "gear.sldprt"}));
    EXPECT_EQ(strings(gear->wantFiles()), QStringList({"gear.sldasm"}));
    EXPECT_EQ(gear->defTabFile(), QStringLiteral("gear.tab"));
    EXPECT_TRUE(gear->show3D());
    EXPECT_EQ(gear->preview(), QStringLiteral("gear.png"));
    EXPECT_EQ(gear->preview3D(), QStringLiteral("gear.3db"));
    EXPECT_DOUBLE_EQ(gear->unitBase(), 25.4);
    EXPECT_EQ(gear->extension(), QStringLiteral("sldasm"));
    EXPECT_EQ(gear->autoCreatePreviewView(), QStringLiteral("Iso"));
    EXPECT_EQ(strings(gear->autoCreateViews()), QStringList({"Front", "Top"}));
    // No view names: one default name per bitmap.
    EXPECT_EQ(strings(gear->bitmapFiles()), QStringList({"front.png", "top.png", "side.png"}));
    EXPECT_EQ(strings(gear->viewNames()), QStringList({"View1", "View2", "View3"}));
    EXPECT_EQ(gear->colour().argb(), main.defaultColor().argb());
    EXPECT_TRUE(gear->usePool());
    EXPECT_EQ(gear->poolDirectory(), dataDir);
    ASSERT_NE(gear->userData(), nullptr);
    EXPECT_EQ(metaTestWrite(gear->userData(), true), QStringLiteral("USERDATA{ERPNUMBER{\"4711\"}REVISION{3}}"));

    // Members: the second "DOCUMENT" of an ident already registered is the
    // registered item and is not read; the "DOCUMENTREF" comes from its file.
    ASSERT_EQ(gear->childCount(), 2);
    auto *shaft = dynamic_cast<AssItemNativeC *>(gear->childAt(0));
    auto *bolt = dynamic_cast<AssItemNativeC *>(gear->childAt(1));
    ASSERT_TRUE(shaft && bolt);
    EXPECT_EQ(shaft->cadIdent(), QStringLiteral("SHAFT"));
    EXPECT_EQ(shaft->parent(), gear.get());
    EXPECT_EQ(shaft->rootIdent(), QStringLiteral("GEAR"));
    EXPECT_TRUE(shaft->defaultNN().isEmpty());
    EXPECT_EQ(strings(shaft->viewNames()), QStringList({"Front"})); // one name, three bitmaps: none added
    ASSERT_EQ(shaft->childCount(), 1);
    EXPECT_EQ(static_cast<AssItemNativeC *>(shaft->childAt(0))->cadIdent(), QStringLiteral("KEY"));

    EXPECT_EQ(bolt->cadIdent(), QStringLiteral("BOLT"));
    EXPECT_EQ(bolt->rootIdent(), QStringLiteral("GEAR"));
    EXPECT_EQ(bolt->relativePath(), QStringLiteral("parts"));
    EXPECT_EQ(bolt->docFileName(), QStringLiteral("bolt.pol"));
    EXPECT_EQ(bolt->poolFilePath(), poolFile("parts/bolt.pol"));
    EXPECT_EQ(strings(bolt->viewNames()), QStringList({"Front", "Side"}));
    ASSERT_EQ(bolt->varDescs().size(), 2);
    EXPECT_EQ(bolt->varDescs().at(1).precision, 1);
}

TEST(AssNativePoolReader, VariableDescriptionsAndVariants)
{
    AssMainC main;
    std::unique_ptr<AssItemNativeC> gear = loadGear(main);
    ASSERT_TRUE(gear);

    struct Expected {
        const char *tabName, *name, *type;
        int precision, hidden, autoVar;
    };
    const Expected expected[] = {
            {"L", "Length", "Z", 2, 1, 1}, // VARPREC 2.7 and AUTOVAR 1.9 truncated
            {"N", "Name", "T", 10, 0, 0},  // no type: "T", and precision 10
            {"", "Z", "Z", 3, 0, 0},       // "Z" without VARPREC: 3
            {"", "X", "X", -1, 0, 0},      // any other type: -1
            {"", "M", "Z", 3, 0, 0},       // VARPREC -1 falls back to the type's rule
    };
    const AssVarRecordListT &vars = gear->varDescs();
    ASSERT_EQ(vars.size(), int(std::size(expected)));
    for (int i = 0; i < vars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vars.at(i).tabName, QLatin1String(expected[i].tabName));
        EXPECT_EQ(vars.at(i).name, QLatin1String(expected[i].name));
        EXPECT_EQ(vars.at(i).type, QLatin1String(expected[i].type));
        EXPECT_EQ(vars.at(i).precision, expected[i].precision);
        EXPECT_EQ(vars.at(i).hidden, expected[i].hidden);
        EXPECT_EQ(vars.at(i).autoVar, expected[i].autoVar);
        EXPECT_TRUE(vars.at(i).value.isEmpty());
    }
    EXPECT_EQ(vars.at(0).unit, QStringLiteral("mm"));
    EXPECT_EQ(vars.at(0).desc, QStringLiteral("Length of the hub"));

    // Two variants of the same name and value make one record: files and
    // bitmaps from the second, auto-create views from both.
    const AssVariantRecordListT &variants = gear->variants();
    ASSERT_EQ(variants.size(), 2);
    EXPECT_EQ(variants.at(0)->value, QStringLiteral("20"));
    EXPECT_EQ(variants.at(0)->preview3D, QStringLiteral("d20b.3db"));
    EXPECT_EQ(strings(variants.at(0)->wantFiles), QStringList({"d20b.sldprt"}));
    EXPECT_EQ(strings(variants.at(0)->bitmapFiles), QStringList({"d20b.png", "d20c.png"}));
    EXPECT_EQ(strings(variants.at(0)->autoCreateViews), QStringList({"Front", "Top"}));
    EXPECT_EQ(variants.at(1)->value, QStringLiteral("30"));

    // Merging into a list whose records share a key updates the later one.
    AssVariantRecordListT list;
    for (int i = 0; i < 2; ++i) {
        auto *record = new AssVariantRecordS;
        record->name = QStringLiteral("D");
        record->value = QStringLiteral("30");
        list.append(record);
    }
    metaTestTree text(QStringLiteral("VARIANTS{VARIANT{VARNAME{\"D\"} VARVALUE{\"30\"} PREVIEW3D{\"x.3db\"}}}"));
    kFormVariantsC set(text.node, false);
    AssNativePoolReaderC::mergeVariants(set, list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(list.at(0)->preview3D.isEmpty());
    EXPECT_EQ(list.at(1)->preview3D, QStringLiteral("x.3db"));
    qDeleteAll(list);
}

TEST(AssNativePoolReader, BrokenPoolFilesFailWithTheirFile)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString empty = temp.filePath(QStringLiteral("empty.pol"));
    QFile(empty).open(QIODevice::WriteOnly);

    const QString cases[] = {poolFile("missing.pol"), poolFile("upgrade.pol"), poolFile("truncated.pol"), empty};
    for (const QString &path : cases) {
        SCOPED_TRACE(path.toStdString());
        AssMainC main;
        AssNativePoolReaderC reader;
        setUpReader(reader, &main);
        EXPECT_EQ(reader.loadPoolFile(path, nullptr), nullptr);
        EXPECT_TRUE(reader.failed());
        EXPECT_EQ(reader.errorText(), QStringLiteral("invalid rootnode"));
        EXPECT_EQ(reader.errorFile(), path);
        EXPECT_EQ(reader.defectMessage(), QStringLiteral("Die Pooldatei %1 ist defekt! invalid rootnode").arg(path));
        // The reference pass fails the same way.
        AssNativePoolReaderC refReader;
        setUpReader(refReader, &main);
        EXPECT_EQ(refReader.loadReferenceFile(path, nullptr, nullptr, nullptr, nullptr, true, true), nullptr);
        EXPECT_EQ(refReader.errorText(), QStringLiteral("invalid rootnode"));
    }
}

TEST(AssNativePoolReader, FailingReferencedFileKeepsTheOuterItem)
{
    AssMainC main;
    AssNativePoolReaderC reader;
    setUpReader(reader, &main);
    std::unique_ptr<AssItemNativeC> frame(reader.loadPoolFile(poolFile("broken_ref.pol"), nullptr));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.errorText(), QStringLiteral("invalid rootnode"));
    EXPECT_TRUE(reader.errorFile().endsWith(QStringLiteral("/native/GHOST/ghost.pol")));
    ASSERT_EQ(frame->childCount(), 1);
    EXPECT_EQ(static_cast<AssItemNativeC *>(frame->childAt(0))->cadIdent(), QStringLiteral("PLATE"));
}

TEST(AssNativePoolReader, SelfReferenceAndDeepNestingStop)
{
    AssMainC main;
    {
        AssNativePoolReaderC reader;
        reader.setMain(&main);
        reader.setUsePool(true);
        reader.setPoolDirectory(dataDir);
        // Both references resolve to the file itself.
        std::unique_ptr<AssItemNativeC> loop(reader.loadPoolFile(poolFile("loop/self_ref.pol"), nullptr));
        ASSERT_TRUE(loop);
        EXPECT_TRUE(reader.failed());
        EXPECT_EQ(reader.errorText(), QStringLiteral("recursive reference"));
        EXPECT_EQ(loop->childCount(), 0);
    }

    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString deep = temp.filePath(QStringLiteral("deep.pol"));
    {
        QString text = QStringLiteral("CHECKINOUT{DOCUMENT{CADIDENT{\"D0\"}");
        const int levels = 400;
        for (int i = 1; i < levels; ++i)
            text += QStringLiteral("MEMBERS{DOCUMENT{CADIDENT{\"D%1\"}").arg(i);
        text += QString(2 * (levels - 1) + 2, u'}');
        QFile file(deep);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toLatin1());
    }
    AssNativePoolReaderC reader;
    setUpReader(reader, &main);
    std::unique_ptr<AssItemNativeC> top(reader.loadPoolFile(deep, nullptr));
    ASSERT_TRUE(top);
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.errorText(), QStringLiteral("nesting too deep"));
    EXPECT_EQ(reader.errorFile(), PPathName(deep).standard());
}

TEST(AssNativePoolReader, ValuesOfTheWrongTypeReadAsMissing)
{
    AssMainC main;
    AssNativePoolReaderC reader;
    setUpReader(reader, &main);
    std::unique_ptr<AssItemNativeC> item(reader.loadPoolFile(poolFile("wrong_types.pol"), nullptr));
    ASSERT_TRUE(item);
    EXPECT_FALSE(reader.failed());
    EXPECT_TRUE(item->cadIdent().isEmpty()); // a number where a text belongs
    EXPECT_TRUE(item->visName().isEmpty());
    EXPECT_FALSE(item->show3D());
    EXPECT_DOUBLE_EQ(item->unitBaseValue(), 0.0);
    EXPECT_DOUBLE_EQ(item->unitBase(), 1.0);
    // Only the string elements of a list are names.
    EXPECT_EQ(strings(item->usedFiles()), QStringList({"kept.sldprt"}));
    EXPECT_EQ(strings(item->viewNames()), QStringList({"View1"}));
    ASSERT_EQ(item->varDescs().size(), 1);
    EXPECT_EQ(item->varDescs().at(0).precision, 0); // present but no number: 0
    EXPECT_EQ(item->varDescs().at(0).hidden, 0);
    EXPECT_EQ(item->varDescs().at(0).autoVar, 0);
    EXPECT_EQ(metaTestWrite(item->userData(), true), QStringLiteral("USERDATA{5}"));
    ASSERT_EQ(item->childCount(), 1);
    EXPECT_EQ(static_cast<AssItemNativeC *>(item->childAt(0))->cadIdent(), QStringLiteral("INNER"));
}

TEST(AssNativePoolReader, PoolFilePathsOfNativeItems)
{
    AssItemNativeC root(nullptr, nullptr, QString(), QString());
    root.setPoolSettings(true, QStringLiteral("/pool"), QStringLiteral("/prj/x.prj"));
    root.setCadSystem(QStringLiteral("x"));
    root.setCadIdent(QStringLiteral("a/b:c"));
    EXPECT_EQ(root.poolFileName(), QStringLiteral("a_b_c.pol"));
    EXPECT_EQ(root.poolFilePath(), QStringLiteral("/pool/x/a_b_c/a_b_c.pol"));
    EXPECT_EQ(root.tableFilePath(), QStringLiteral("/pool/x/a_b_c/a_b_c.tab"));

    // Beside the project: the folder of the enclosing native document.
    auto *member = new AssItemNativeC(nullptr, &root, QString(), QString());
    root.addChild(member, true);
    member->setPoolSettings(false, QStringLiteral("/pool"), QStringLiteral("/prj/x.prj"));
    member->setCadIdent(QStringLiteral("m"));
    EXPECT_EQ(member->poolFilePath(), QStringLiteral("/prj/a_b_c/m/m.pol"));
    member->setRelativePath(QStringLiteral("sub"));
    member->setDocFileName(QStringLiteral("doc.pol"));
    EXPECT_EQ(member->poolFilePath(), QStringLiteral("/prj/sub/doc.pol"));

    EXPECT_EQ(root.uniqueVariableName(QStringLiteral("L")), QStringLiteral("L"));
    AssVarRecordS l, l1;
    l.name = QStringLiteral("L");
    l1.name = QStringLiteral("L1");
    root.varDescs() << l << l1;
    EXPECT_EQ(root.uniqueVariableName(QStringLiteral("L")), QStringLiteral("L2"));
}
