#include "TavoGeomCore/meta/prxMTreeObjectC.h"

#include "TavoGeomCore/meta/mzIMetaTreeApi.h"

#include "TavoCore/mzcom/mzIIDS.h"
#include "TavoCore/mzcom/proxyFactory.h"

namespace {

#define PRX_HANDLER(fn)                                                                                            \
    void fn(void *object, [[maybe_unused]] proxyAutoParaListC *args, [[maybe_unused]] mzComVariantC *result,      \
            const std::type_info *const **types, [[maybe_unused]] bool lenient)

metaTreePtrT nodeOf(void *object)
{
    return static_cast<prxMTreeObjectC *>(object)->node();
}

// Navigation always answers with an object, with a null handle where there
// is no neighbour.
typedef unsigned (mzIMetaTreeApi::*metaTreeStep)(metaTreePtrT, metaTreePtrT &);
template <metaTreeStep step> PRX_HANDLER(navigate)
{
    *types = proxyTypeList<prxMTreeObjectC *>();
    if (!object)
        return;
    metaTreePtrT target = nullptr;
    if (metaTreePtrT node = nodeOf(object))
        (metaTreeApi()->*step)(node, target);
    *result = static_cast<proxyObjectC *>(new prxMTreeObjectC(target));
}

typedef unsigned (mzIMetaTreeApi::*metaTreeTest)(metaTreePtrT, bool &);
template <metaTreeTest test> PRX_HANDLER(tokenIs)
{
    *types = proxyTypeList<int>();
    if (!object)
        return;
    bool is = false;
    if (metaTreePtrT node = nodeOf(object))
        (metaTreeApi()->*test)(node, is);
    *result = is ? 1 : 0;
}

PRX_HANDLER(isValid)
{
    *types = proxyTypeList<int>();
    if (object)
        *result = nodeOf(object) ? 1 : 0;
}

// The text of a Name or String token; empty for any other kind.
template <metaTreeTest test, unsigned (mzIMetaTreeApi::*read)(metaTreePtrT, mzComStringC &)> PRX_HANDLER(getText)
{
    *types = proxyTypeList<mzComStringC>();
    if (!object)
        return;
    mzComStringC text;
    bool is = false;
    if (metaTreePtrT node = nodeOf(object)) {
        (metaTreeApi()->*test)(node, is);
        if (is)
            (metaTreeApi()->*read)(node, text);
    }
    *result = text;
}

PRX_HANDLER(getValueToken)
{
    *types = proxyTypeList<double>();
    if (!object)
        return;
    double value = 0.0;
    bool is = false;
    if (metaTreePtrT node = nodeOf(object)) {
        metaTreeApi()->isValue(node, is);
        if (is)
            metaTreeApi()->doubleValue(node, value);
    }
    *result = value;
}

template <unsigned (mzIMetaTreeApi::*write)(metaTreePtrT, const mzComStringC &)> PRX_HANDLER(setText)
{
    *types = proxyTypeList<int, mzComStringC>();
    if (!object)
        return;
    const mzComStringC text = variantToString(args->at(0), lenient);
    metaTreePtrT node = nodeOf(object);
    if (node)
        (metaTreeApi()->*write)(node, text);
    *result = node ? 1 : 0;
}

PRX_HANDLER(setValueToken)
{
    *types = proxyTypeList<int, double>();
    if (!object)
        return;
    const double value = variantToDouble(args->at(0), lenient);
    metaTreePtrT node = nodeOf(object);
    if (node)
        metaTreeApi()->setDoubleValue(node, value);
    *result = node ? 1 : 0;
}

// The argument must be a node object of this library; the argument is then
// replaced by the object itself.
PRX_HANDLER(isEqual)
{
    *types = proxyTypeList<int, prxMTreeObjectC *>();
    if (!object)
        return;
    mzComVariantC &argument = args->at(0);
    mzComPtrC other;
    if (argument.derefSymbols().getExt(other) != 0 || !other)
        throwProxyAutoTypeCastException();
    mzComPtrT<mzIComNativePointer> native(other);
    void *pointer = nullptr;
    if (!native
        || native->getNativePointer(mzComTypeNameOf(typeid(prxMTreeObjectC)), proxyModuleToken(), pointer) != 0
        || !pointer)
        throwProxyAutoTypeCastException();
    prxMTreeObjectC *that = static_cast<prxMTreeObjectC *>(pointer);
    argument = static_cast<proxyObjectC *>(that);
    *result = nodeOf(object) == that->node() ? 1 : 0;
}

#undef PRX_HANDLER

const proxyMemberInfoS s_members[] = {
    {"NextNode", proxyGet, 0, &navigate<&mzIMetaTreeApi::nextSibling>},
    {"PrevNode", proxyGet, 0, &navigate<&mzIMetaTreeApi::previousSibling>},
    {"DownNode", proxyGet, 0, &navigate<&mzIMetaTreeApi::firstChild>},
    {"ParentNode", proxyGet, 0, &navigate<&mzIMetaTreeApi::parent>},
    {"isNameToken", proxyMethod, 0, &tokenIs<&mzIMetaTreeApi::isName>},
    {"isValid", proxyMethod, 0, &isValid},
    {"isEqual", proxyMethod, 1, &isEqual},
    {"isStringToken", proxyMethod, 0, &tokenIs<&mzIMetaTreeApi::isString>},
    {"isValueToken", proxyMethod, 0, &tokenIs<&mzIMetaTreeApi::isValue>},
    {"getNameToken", proxyMethod, 0, &getText<&mzIMetaTreeApi::isName, &mzIMetaTreeApi::nameText>},
    {"getValueToken", proxyMethod, 0, &getValueToken},
    {"getStringToken", proxyMethod, 0, &getText<&mzIMetaTreeApi::isString, &mzIMetaTreeApi::stringText>},
    {"setNameToken", proxyMethod, 1, &setText<&mzIMetaTreeApi::setName>},
    {"setValueToken", proxyMethod, 1, &setValueToken},
    {"setStringToken", proxyMethod, 1, &setText<&mzIMetaTreeApi::setString>},
    {nullptr, 0, 0, nullptr},
};

const proxyClassInfoS *const s_bases[] = {&proxyObjectC::s_classInfo, nullptr};

proxyAutoRegisterT<prxMTreeObjectC> s_register;

} // namespace

const proxyClassInfoS prxMTreeObjectC::s_classInfo = {"prxMTreeObjectC", &proxyCastSame, s_bases, s_members,
                                                      nullptr,           0,              nullptr};

prxMTreeObjectC::prxMTreeObjectC(metaTreePtrT node) : m_node(node) {}

prxMTreeObjectC::~prxMTreeObjectC() = default;

const proxyClassInfoS *prxMTreeObjectC::classTable() const
{
    return &s_classInfo;
}
