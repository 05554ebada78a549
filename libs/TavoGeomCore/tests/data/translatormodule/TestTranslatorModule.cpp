// A translator library as an installation would hold it: it registers one
// translator while it loads. The translator turns a text file (format
// "TMTEXT", extension "tmt") into a file of the format "TMUPPER" (extension
// "tmu") holding the text upper-cased, and counts its calls in the result
// text so that tests see that this very module ran.

#include "TavoGeomCore/translator/tavoformatmgr.h"

#include <QFile>

#include <atomic>

namespace {

std::atomic<int> s_runs{0};

class UpperCaseTranslator : public PFormatTranslatorI
{
public:
    PFormatCaps caps() const override
    {
        PFormatCapsItem in;
        in.name = QStringLiteral("TMTEXT");
        in.mode = 0;
        in.desc = QStringLiteral("Text");
        in.fileExt = QStringLiteral("tmt");
        PFormatCapsItem out;
        out.name = QStringLiteral("TMUPPER");
        out.mode = 0;
        out.desc = QStringLiteral("Upper-case text");
        out.fileExt = QStringLiteral("tmu");
        out.costs = 7;
        out.versions = QStringList{QStringLiteral("V1")};
        out.versionDescs = QStringList{QStringLiteral("V1")};
        in.outputs.append(out);
        PFormatCaps caps;
        caps.inputs.append(in);
        return caps;
    }

    int convert(mDllIfaceExecuteIOC &record) override
    {
        QFile in(mDllIfaceFileNameC(record.getINPUTDATA(), false).getNAME().qString());
        QFile out(record.getOUTPUTLOCATION().qString());
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            record.setRESTEXT(mzComStringC("upper: cannot open"));
            return 0;
        }
        out.write(in.readAll().toUpper());
        record.setRESTEXT(mzComStringC(QStringLiteral("upper: run %1").arg(++s_runs)));
        return 1;
    }

    int testPreCond(mDllIfaceExecuteIOC &) override { return 1; }
};

} // namespace

#ifndef TEST_MODULE_WITHOUT_TRANSLATORS
P_REGISTER_TRANSLATOR(UpperCaseTranslator, "upper");
#endif
