// The conversion service as a script uses it: created by its script name and
// called late-bound, converting along paths of in-process translators.

#include "TavoGeomCore/importlib/GeomImportConversionService.h"
#include "TavoGeomCore/translator/tavoformatmgr.h"

#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComVariantArray.h"

#include <gtest/gtest.h>

namespace {

// Answers with the input file name and the option value it was given;
// fails without input and on a file named "bad".
class EchoTranslator : public PFormatTranslatorI
{
public:
    PFormatCaps caps() const override
    {
        PFormatCapsItem in;
        in.name = "GIC_IN";
        in.mode = 0;
        PFormatCapsItem out;
        out.name = "GIC_OUT";
        out.mode = 2;
        out.options = "OPTIONS{TRANSFEROPTPAGES{OPTPAGE{ID{\"p\"} OPTITEMS{OPTITEM{ID{\"v\"} TYP{\"str\"} "
                      "VAL{\"default\"}}}}}}";
        in.outputs.append(out);
        PFormatCaps c;
        c.inputs.append(in);
        return c;
    }
    int convert(mDllIfaceExecuteIOC &record) override
    {
        const QString name = mDllIfaceFileNameC(record.getINPUTDATA(), false).getNAME().qString();
        const QString value =
                record.objCUSTOMDATA().objOPTIONS().objTRANSFEROPTPAGES().findPage("p").getOption("v").strValue().qString();
        if (name.isEmpty()) {
            record.setRESTEXT(mzComStringC("no input"));
            return 0;
        }
        if (name == QLatin1String("bad")) {
            record.setRESTEXT(mzComStringC("cannot convert bad"));
            return 0;
        }
        record.setRESTEXT(mzComStringC(QStringLiteral("converted %1 with %2").arg(name, value)));
        return 1;
    }
    int testPreCond(mDllIfaceExecuteIOC &) override { return 1; }
};

mzComPtrT<mzIDispatch> createService()
{
    mzComPtrT<mzIComEngine> engine;
    mzComGetEngine(engine);
    mzComPtrC object;
    mzComCreateObject("geomimport.Conversion", mzIDispatch::interfaceId(), object);
    return mzComPtrT<mzIDispatch>(object);
}

unsigned call(const mzComPtrT<mzIDispatch> &object, const char *name, unsigned kind, const QVariantList &args,
              mzComVariantC &result)
{
    mzComPtrT<mzIException> exception;
    return object->invokeByName(mzComStringC(name), kind, mzComVariantArrayC(args), result, exception);
}

QString responseText(const mzComPtrT<mzIDispatch> &object)
{
    mzComVariantC result;
    EXPECT_EQ(call(object, "ResponseText", mzComCallGet, {}, result), 0u);
    return result.toQVariant().toString();
}

bool execute(const mzComPtrT<mzIDispatch> &object, const QVariantList &args)
{
    mzComVariantC result;
    EXPECT_EQ(call(object, "executeIOC", mzComCallMethod, args, result), 0u);
    return result.toQVariant().toBool();
}

} // namespace

TEST(GeomImportConversionService, ConvertsAlongThePathAndKeepsTheResultText)
{
    auto translator = std::make_shared<EchoTranslator>();
    PFormatManager::registerTranslatorPlugin("/m/32/gic.so", "echo", translator);
    mzComPtrT<mzIDispatch> service = createService();
    ASSERT_TRUE(service);
    EXPECT_EQ(responseText(service), QString());

    const QString record = "IFACEEXEIO{INPUTDATA{FILE{NAME{\"model.gic\"}}}}";
    EXPECT_TRUE(execute(service, {record, QString(), "gic_in", 0, "GIC_OUT", 2}));
    EXPECT_EQ(responseText(service), "converted model.gic with default");

    // Values given by the script go into the translator's own options.
    EXPECT_TRUE(execute(service, {record, "OPTPAGES{OPTPAGE{ID{\"P\"} OPTITEMS{OPTITEM{ID{\"V\"} TYP{\"str\"} VAL{\"mine\"}}}}}",
                                  "GIC_IN", 0, "GIC_OUT", 2}));
    EXPECT_EQ(responseText(service), "converted model.gic with mine");

    // A failing step: false, the translator's text.
    EXPECT_FALSE(execute(service, {"IFACEEXEIO{INPUTDATA{FILE{NAME{\"bad\"}}}}", QString(), "GIC_IN", 0, "GIC_OUT", 2}));
    EXPECT_EQ(responseText(service), "cannot convert bad");

    // No path: false, text unchanged; unreadable record text fails the run.
    EXPECT_FALSE(execute(service, {record, QString(), "GIC_UNKNOWN", 0, "GIC_OUT", 2}));
    EXPECT_EQ(responseText(service), "cannot convert bad");
    EXPECT_FALSE(execute(service, {"{{{", QString(), "GIC_IN", 0, "GIC_OUT", 2}));
    EXPECT_EQ(responseText(service), "no input");

    // Arguments that are no numbers are refused by the script call.
    mzComVariantC result;
    EXPECT_NE(call(service, "executeIOC", mzComCallMethod, {record, QString(), "GIC_IN", "x", "GIC_OUT", 2}, result),
              0u);
    PFormatManager::revokePlugin(translator.get());
}

TEST(GeomImportConversionService, NotificationReceiverAnswersOneAlways)
{
    prxGeomImportNoficationReceiverC receiver(7);
    EXPECT_EQ(receiver.receiveNotification(3, QVariant()), 1);
    EXPECT_TRUE(receiver.targetText().isEmpty());
    EXPECT_EQ(receiver.receiveNotification(7, QVariant()), 1);
    EXPECT_TRUE(receiver.targetText().startsWith("Die Konvertierung braucht zu lange."));
}
