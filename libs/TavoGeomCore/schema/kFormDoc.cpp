#include "TavoGeomCore/schema/kFormDoc.h"

namespace {

// Bounds of the resolution of default texts: a variable whose value refers
// to itself would otherwise be replaced for ever.
const int maxReferences = 1000;
const int maxResolvedLength = 65536;

} // namespace

kFormMemberSetC kFormDocBaseC::objMEMBERS()
{
    return kFormMemberSetC(getOrAddChild(kFormMemberSetC::classKey()), false);
}

int kFormDocBaseC::hasMEMBERS() const
{
    return hasChild(kFormMemberSetC::classKey()) ? 1 : 0;
}

kFormMemberRefSetC kFormDocBaseC::objMemberRefs()
{
    return kFormMemberRefSetC(getOrAddChild(kFormMemberRefSetC::classKey()), false);
}

metaTreePtrT kFormDocBaseC::USERDATA()
{
    return getOrAddChild(mzComStringC("USERDATA"));
}

metaTreePtrT kFormDocBaseC::USERDATA(metaTreePtrT node, bool copy)
{
    metaObjectC data(node, false);
    return setChild(mzComStringC("USERDATA"), data, copy);
}

mzComStringC kFormDocBaseC::resolveDefaultNB()
{
    QString text = DEFAULTNB().toQString();
    kFormCurVarSetC current = objCURVARSET();
    for (int replaced = 0; replaced < maxReferences && text.size() <= maxResolvedLength; ++replaced) {
        const qsizetype dollar = text.indexOf(QLatin1Char('$'));
        if (dollar < 0)
            break;
        const qsizetype stop = text.indexOf(QLatin1Char('.'), dollar + 1);
        if (stop < 0)
            break;
        const mzComStringC name(text.mid(dollar + 1, stop - dollar - 1));
        text.replace(dollar, stop - dollar + 1, current.getVar(name).VARVALUE().toQString());
    }
    return mzComStringC(text);
}

kFormDocBaseC kFormMemberSetC::append(metaTreePtrT document)
{
    return kFormDocBaseC(appendChildNode(document, false), false);
}
