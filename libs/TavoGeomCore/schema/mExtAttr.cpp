#include "TavoGeomCore/schema/mExtAttr.h"

namespace {

metaInterfaceRegistry *s_extAttrRegistry = nullptr;

typedef metaObjectInterfaceHlpT<mExtAttrStrC> _i_mExtAttrBaseC_mExtAttrStrC_hlpC;
typedef metaObjectInterfaceHlpT<mExtAttrValC> _i_mExtAttrBaseC_mExtAttrValC_hlpC;
typedef metaObjectInterfaceHlpT<mExtAttrVarC> _i_mExtAttrBaseC_mExtAttrVarC_hlpC;
_i_mExtAttrBaseC_mExtAttrStrC_hlpC s_strHelper(&s_extAttrRegistry, 5);
_i_mExtAttrBaseC_mExtAttrValC_hlpC s_valHelper(&s_extAttrRegistry, 5);
_i_mExtAttrBaseC_mExtAttrVarC_hlpC s_varHelper(&s_extAttrRegistry, 5);

} // namespace

metaInterfaceRegistry *&mExtAttrBaseC::registry()
{
    return s_extAttrRegistry;
}

mzComStringC mExtAttrBaseC::getValueAsString()
{
    return metaInterfaceForward<mExtAttrBaseC>(registry(), this, mzComStringC(),
                                               [](mExtAttrBaseC *p) { return p->getValueAsString(); });
}

bool mExtAttrBaseC::isVar() const
{
    return isKey(mExtAttrVarC::classKey());
}

mzComStringC mExtAttrValC::getValueAsString()
{
    return mzComStringC(QString::number(VALUE(), 'g', 14));
}

mExtAttrBaseC mExtAttrListC::append(const mzComStringC &key)
{
    return mExtAttrBaseC(node() ? metaTreeStore::appendNewNameChild(node(), key.qString()) : nullptr, false);
}

mExtAttrBaseC mExtAttrListC::findByName(const mzComStringC &name) const
{
    if (!node())
        return mExtAttrBaseC();
    for (metaTreePtrT entry = node()->firstChild; entry; entry = entry->next) {
        const metaTreePtrT nameNode = metaTreeFindByKey(entry->firstChild, mzComStringC("NAME"), 0);
        if (!nameNode)
            continue;
        int ok = 0;
        const mzComStringC entryName = metaObjStrC(nameNode, false).get(&ok);
        if (ok && entryName.compare(name, 0) == 0)
            return mExtAttrBaseC(entry, false);
    }
    return mExtAttrBaseC();
}
