// Models of formats other than VXM and STL reach the preview generator
// through a translator into meshes.

#include "TavoGeomCore/importlib/PreviewGeneratorC.h"
#include "TavoGeomCore/meshlib/FEMeshAssemblyC.h"
#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "TavoGeomCore/translator/tavoformatmgr.h"

#include <gtest/gtest.h>

Q_DECLARE_METATYPE(refHandle<FEMeshAssemblyC>)

namespace {

class MeshTranslator : public PFormatTranslatorI
{
public:
    PFormatCaps caps() const override
    {
        PFormatCapsItem in;
        in.name = "PGCMODEL";
        in.mode = 0;
        in.fileExt = "pgc";
        PFormatCapsItem out;
        out.name = "MESH";
        out.mode = 3;
        in.outputs.append(out);
        PFormatCaps c;
        c.inputs.append(in);
        return c;
    }
    int convert(mDllIfaceExecuteIOC &record) override
    {
        seen = mDllIfaceFileNameC(record.getINPUTDATA(), false).getNAME().qString();
        if (seen.endsWith("broken.pgc"))
            return 0;
        refHandle<FEMeshAssemblyC> assembly(new FEMeshAssemblyC);
        assembly->addPart(refHandle<FEMeshPartC>(new FEMeshPartC));
        record.setOUTPUTDATA(metaTreeStore::newVariant(QVariant::fromValue(assembly)), false);
        return 1;
    }
    int testPreCond(mDllIfaceExecuteIOC &) override { return 1; }
    QString seen;
};

} // namespace

TEST(PreviewGeneratorConversion, OtherFormatsAreConvertedIntoMeshes)
{
    auto translator = std::make_shared<MeshTranslator>();
    PFormatManager::registerTranslatorPlugin("/m/32/pgc.so", "pgc", translator);

    refHandle<FEMeshAssemblyC> byFile = PreviewGeneratorC::loadAssembly("/models/pump.PGC", QString());
    ASSERT_TRUE(byFile.get());
    EXPECT_EQ(byFile->parts.size(), 1);
    EXPECT_EQ(translator->seen, "/models/pump.PGC");

    EXPECT_TRUE(PreviewGeneratorC::loadAssembly("/models/pump.dat", "pgcmodel").get());
    EXPECT_FALSE(PreviewGeneratorC::loadAssembly("/models/broken.pgc", QString()).get());
    EXPECT_FALSE(PreviewGeneratorC::loadAssembly("/models/pump.unknown", QString()).get());
    EXPECT_FALSE(PreviewGeneratorC::loadAssembly("/models/pump.dat", "NOSUCHFORMAT").get());
    PFormatManager::revokePlugin(translator.get());
}
