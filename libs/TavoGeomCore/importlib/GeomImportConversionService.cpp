#include "TavoGeomCore/importlib/GeomImportConversionService.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/translate/ptranslate.h"
#include "TavoGeomCore/translator/tavoformatmgr.h"

MZCOM_LOG_CATEGORY(s_importLog, "tessaro.libs.TavoGeomCore.mesh");

namespace {

template <class P> P *self(void *object)
{
    return static_cast<P *>(static_cast<proxyObjectC *>(object));
}

PRX_HANDLER(executeMember)
{
    *types = proxyTypeList<bool, QString, QString, QString, int, QString, int>();
    if (!object)
        return;
    const QString record = toQString(args->at(0), lenient);
    const QString pages = toQString(args->at(1), lenient);
    const QString source = toQString(args->at(2), lenient);
    const int sourceType = variantToInt(args->at(3), lenient);
    const QString target = toQString(args->at(4), lenient);
    const int targetType = variantToInt(args->at(5), lenient);
    *result = self<prxGeomImportConversionC>(object)->executeIOC(record, pages, source, sourceType, target, targetType);
}

PRX_HANDLER(responseTextMember)
{
    *types = proxyTypeList<QString>();
    if (!object)
        return;
    *result = self<prxGeomImportConversionC>(object)->responseText();
}

PRX_HANDLER(receiveMember)
{
    *types = proxyTypeList<int, int, QVariant>();
    if (!object)
        return;
    *result = self<prxGeomImportNoficationReceiverC>(object)->receiveNotification(variantToInt(args->at(0), lenient),
                                                                                  args->at(1).toQVariant());
}

const proxyMemberInfoS s_conversionMembers[] = {
    {"executeIOC", proxyMethod, 6, &executeMember},
    {"ResponseText", proxyGet, 0, &responseTextMember},
    {nullptr, 0, 0, nullptr},
};

const proxyMemberInfoS s_receiverMembers[] = {
    {"receiveNotification", proxyMethod, 2, &receiveMember},
    {nullptr, 0, 0, nullptr},
};

const proxyClassInfoS *const s_bases[] = {&proxyObjectC::s_classInfo, nullptr};

} // namespace

const proxyClassInfoS prxGeomImportConversionC::s_classInfo = {
    "prxGeomImportConversionC", &proxyCastSame, s_bases, s_conversionMembers, "geomimport.Conversion", 0,
    &prxGeomImportConversionC::create};
const proxyClassInfoS prxGeomImportNoficationReceiverC::s_classInfo = {
    "prxGeomImportNoficationReceiverC", &proxyCastSame, s_bases, s_receiverMembers, nullptr, 0, nullptr};

namespace {
proxyAutoRegisterT<prxGeomImportConversionC> s_registerConversion;
proxyAutoRegisterT<prxGeomImportNoficationReceiverC> s_registerReceiver;
} // namespace

bool prxGeomImportConversionC::executeIOC(const QString &recordText, const QString &optionPagesText,
                                          const QString &sourceFormat, int sourceType, const QString &targetFormat,
                                          int targetType)
{
    PFormatConversionPath path =
        PFormatManager::getConversionPathFor(PFormatKey(sourceFormat, sourceType), PFormatKey(targetFormat, targetType));
    if (mzComLogEnabled(&s_importLog, 5000)) {
        mzComLogWrite(&s_importLog, 5000, __FILE__, Q_FUNC_INFO, __LINE__, mzComStringC("Analysing conversion path"));
        for (int i = 0; i < path.size(); ++i) {
            const PFormatKey in = path.at(i).inputFormat();
            const PFormatKey out = path.at(i).outputFormat();
            mzComLogWrite(&s_importLog, 5000, __FILE__, Q_FUNC_INFO, __LINE__,
                          mzComStringC(QStringLiteral("Step %1 of conversion: %2 (type %3) to %4 (type %5)")
                                           .arg(i)
                                           .arg(in.name)
                                           .arg(in.mediaType)
                                           .arg(out.name)
                                           .arg(out.mediaType)));
        }
    }
    if (path.isEmpty() || !PFormatManager::testPathPrecond(path, nullptr))
        return false;

    // A text that is no execution record gives an empty one: the run then
    // fails through the translators' own checks instead of on a null tree.
    mDllIfaceExecuteIOC record(metaObjectC(mzComStringC(recordText), true, false));
    if (!mDllIfaceExecuteIOC::isExecuteIO(record.node()))
        record = mDllIfaceExecuteIOC(1);
    if (!optionPagesText.isEmpty()) {
        const metaObjectC pages(mzComStringC(optionPagesText), true, false);
        PFormatManager::applyOptionPages(path, pages);
    }
    const bool ok = PFormatManager::convertPath(path, record);
    m_responseText = record.hasRESTEXT() ? record.getRESTEXT().qString() : QString();
    return ok;
}

int prxGeomImportNoficationReceiverC::receiveNotification(int number, const QVariant &)
{
    if (number == m_notification) {
        m_targetText = translateText(QStringLiteral("Die Konvertierung braucht zu lange. Bitte wiederholen Sie den "
                                                    "Vorgang mit einem größeren Wert für die maximale "
                                                    "Verarbeitungszeit."),
                                     QStringLiteral("npordoscope"));
    }
    return 1;
}
