#include "TavoGeomCore/asskernel/AssNativeRefExport.h"

#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssPoolItemNativeC.h"
#include "TavoGeomCore/asskernel/AssRefItemNativeC.h"
#include "TavoGeomCore/schema/kFormDoc.h"

namespace {

mzComStringC str(const QString &text)
{
    return mzComStringC(text);
}

} // namespace

metaTreePtrT exportNativeReference(AssRefItemC *reference)
{
    if (!dynamic_cast<AssRefItemNativeC *>(reference))
        return nullptr;
    kFormHeaderC header = kFormHeaderC::create(false);
    kFormDocCheckoutC document(kFormDocBaseRootC::create(false).node(), false);
    fillCheckoutDocument(document, reference);
    header.appendChildNode(document.node(), false);
    return header.node();
}

void fillCheckoutDocument(kFormDocCheckoutC &document, AssRefItemC *reference)
{
    auto *native = dynamic_cast<AssRefItemNativeC *>(reference);
    if (!native)
        return;
    const AssItemNativeC *item = native->nativeDefinition();
    AssPoolItemNativeC *pool = native->nativePoolItem();

    document.CADIDENT(str(item->cadIdent()));
    document.DEFAULTNB(str(item->defaultNB()));
    document.DEFAULTNN(str(item->defaultNN()));
    document.DEFAULTNT(str(item->defaultNT()));
    document.DEFAULTLINA(str(item->defaultLINA()));
    document.CADSYSTEM(str(item->cadSystem()));
    document.NORMIDENT(str(pool->getNormIdent()));
    document.PRJPATH(str(item->tableFilePath()));
    document.MIDENT(str(pool->modelIdentifier()));
    if (const AssMainC *main = item->main())
        metaObjStrC(document.getOrAddChild(mzComStringC("VIEWNAME")), false)
                .set(str(pool->viewListEntry(main->getCurrentViewIndex())));

    kFormDocWantFilesC wanted = document.objWANTFILES();
    for (const PString &file : pool->getWantFiles())
        wanted.appendStringValue(str(file));

    kFormCurVarSetC current = document.objCURVARSET();
    writeVariableValues(current, pool->currentValues());

    AssVarRecordListT variables;
    pool->getVariables(variables);
    kFormVariableSetC descriptions(document.getOrAddChild(kFormVariableSetC::classKey()), false);
    writeVariableDescriptions(descriptions, variables);

    const metaTreePtrT userData = item->userData();
    document.USERDATA(userData ? userData->firstChild : nullptr, true);

    kFormMemberSetC members = document.objMEMBERS();
    exportChildReferences(members, reference);
}

void exportChildReferences(kFormMemberSetC &members, AssRefItemC *reference)
{
    for (int i = 0; i < reference->childCount(); ++i) {
        kFormDocCheckoutC child(kFormDocBaseRootC::create(false).node(), false);
        fillCheckoutDocument(child, reference->childAt(i));
        members.append(child.node());
    }
}

void writeVariableValues(kFormVarValueSetBaseC &set, const AssVarRecordListT &list)
{
    for (const AssVarRecordS &record : list) {
        kFormVarValueC var = set.append();
        var.VARNAME(str(record.name));
        var.VARVALUE(str(record.value));
    }
}

void writeVariableDescriptions(kFormVarDescSetBaseC &set, const AssVarRecordListT &list)
{
    for (const AssVarRecordS &record : list) {
        kFormVarDescriptC var(set.append().node(), false);
        var.VARTNAME(str(record.tabName));
        var.VARNAME(str(record.name));
        var.VARDESC(str(record.desc));
        var.VARTYPE(str(record.type));
        var.VARUNIT(str(record.unit));
        var.VARDELETED(record.deleted);
        var.VARHIDDEN(record.hidden);
        var.VARPREC(double(record.precision));
        var.AUTOVAR(double(record.autoVar));
    }
}
