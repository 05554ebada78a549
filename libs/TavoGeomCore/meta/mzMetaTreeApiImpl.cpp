#include "TavoGeomCore/meta/mzMetaTreeApiImpl.h"

#include "TavoGeomCore/meta/metaTreeTextReader.h"
#include "TavoGeomCore/meta/metaTreeTextWriter.h"

#include "TavoCore/mzcom/mzComService.h"

namespace S = metaTreeStore;

namespace {

mzIMetaTreeApi *s_cachedApi = nullptr;

void appendText(mzComStringC &target, metaTreePtrT node, bool single, int options)
{
    QString text;
    {
        metaTreeTextWriter writer(&text);
        writer.write(node, single, options);
    }
    target += mzComStringC(text);
}

void readWithError(metaTreeTextReader &reader, int &line, mzComStringC &message)
{
    line = reader.line();
    message = reader.hasError() ? mzComStringC(reader.message()) : mzComStringC();
}

} // namespace

mzIMetaTreeApi *metaTreeApi()
{
    mzIMetaTreeApi *api = __atomic_load_n(&s_cachedApi, __ATOMIC_ACQUIRE);
    if (!api) {
        api = mzComServiceSingletonT<mzMetaTreeApiImpl, mzIMetaTreeApi>::get();
        __atomic_store_n(&s_cachedApi, api, __ATOMIC_RELEASE);
    }
    return api;
}

unsigned mzMetaTreeApiImpl::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    out.clear();
    if (id.compare(mzIMetaTreeApi::interfaceId()) == 0) {
        out = static_cast<mzIUnknown *>(static_cast<mzIMetaTreeApi *>(this));
        return 0;
    }
    return mzComBaseC::queryInterface(id, out);
}

unsigned mzMetaTreeApiImpl::generation(int &out)
{
    out = metaTreeGeneration();
    return 0;
}

unsigned mzMetaTreeApiImpl::compareKeys(metaTreePtrT a, metaTreePtrT b, int &out)
{
    out = S::compareKeys(a, b);
    return 0;
}

unsigned mzMetaTreeApiImpl::nameEquals(metaTreePtrT node, const mzComStringC &text, int &out)
{
    out = S::nameEquals(node, text.qString());
    return 0;
}

unsigned mzMetaTreeApiImpl::assignNode(metaTreePtrT target, metaTreePtrT source)
{
    S::assignNode(target, source);
    return 0;
}

unsigned mzMetaTreeApiImpl::readFile(const mzComStringC &path, metaTreePtrT &out)
{
    metaTreeTextReader reader;
    out = reader.parseFile(path.qString());
    return 0;
}

unsigned mzMetaTreeApiImpl::readFileWithError(const mzComStringC &path, int rawStrings, int &line,
                                              mzComStringC &message, metaTreePtrT &out)
{
    metaTreeTextReader reader(rawStrings != 0);
    out = reader.parseFile(path.qString());
    readWithError(reader, line, message);
    return 0;
}

unsigned mzMetaTreeApiImpl::readString(const mzComStringC &text, metaTreePtrT &out)
{
    metaTreeTextReader reader;
    out = reader.parse(text.qString());
    return 0;
}

unsigned mzMetaTreeApiImpl::readStringWithError(const mzComStringC &text, int rawStrings,
                                                int &line, mzComStringC &message,
                                                metaTreePtrT &out)
{
    metaTreeTextReader reader(rawStrings != 0);
    out = reader.parse(text.qString());
    readWithError(reader, line, message);
    return 0;
}

unsigned mzMetaTreeApiImpl::writeFile(metaTreePtrT node, const mzComStringC &path, int single,
                                      int options, int &ok)
{
    ok = metaTreeTextWriter::writeFile(node, path.qString(), single != 0, options);
    return 0;
}

unsigned mzMetaTreeApiImpl::writeString(metaTreePtrT node, int single, int options,
                                        mzComStringC &target)
{
    appendText(target, node, single != 0, options);
    return 0;
}

unsigned mzMetaTreeApiImpl::writeToString(metaTreePtrT node, mzComStringC &target, int single,
                                          int options)
{
    appendText(target, node, single != 0, options);
    return 0;
}

unsigned mzMetaTreeApiImpl::tokenToString(metaTreePtrT node, mzComStringC &target)
{
    target += mzComStringC(metaTreeTextWriter::tokenText(node));
    return 0;
}

unsigned mzMetaTreeApiImpl::writeChainToString(metaTreePtrT node, mzComStringC &target, int options)
{
    appendText(target, node, false, options);
    return 0;
}

unsigned mzMetaTreeApiImpl::writeNodeToString(metaTreePtrT node, mzComStringC &target, int options)
{
    appendText(target, node, true, options);
    return 0;
}

unsigned mzMetaTreeApiImpl::copyNode(metaTreePtrT source, metaTreePtrT &out)
{
    out = S::copyNode(source);
    return 0;
}

unsigned mzMetaTreeApiImpl::newName(const mzComStringC &text, metaTreePtrT &out)
{
    out = S::newName(text.qString());
    return 0;
}

unsigned mzMetaTreeApiImpl::newIntValue(int value, metaTreePtrT &out)
{
    out = S::newIntValue(value);
    return 0;
}

unsigned mzMetaTreeApiImpl::newDoubleValue(double value, metaTreePtrT &out)
{
    out = S::newDoubleValue(value);
    return 0;
}

unsigned mzMetaTreeApiImpl::newString(const mzComStringC &text, metaTreePtrT &out)
{
    out = S::newString(text.qString());
    return 0;
}

unsigned mzMetaTreeApiImpl::newEmpty(metaTreePtrT &out)
{
    out = S::newEmpty();
    return 0;
}

unsigned mzMetaTreeApiImpl::freeNode(metaTreePtrT node)
{
    S::freeNode(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::isName(metaTreePtrT node, bool &out)
{
    out = S::isName(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::isString(metaTreePtrT node, bool &out)
{
    out = S::isString(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::isValue(metaTreePtrT node, bool &out)
{
    out = S::isValue(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::nameText(metaTreePtrT node, mzComStringC &out)
{
    out = S::text(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::stringText(metaTreePtrT node, mzComStringC &out)
{
    out = S::text(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::doubleValue(metaTreePtrT node, double &out)
{
    out = S::doubleValue(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::intValue(metaTreePtrT node, int &out)
{
    out = S::intValue(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::tokenIndex(metaTreePtrT node, int &out)
{
    out = node ? int(node->token.index()) : 0;
    return 0;
}

unsigned mzMetaTreeApiImpl::setName(metaTreePtrT node, const mzComStringC &text)
{
    S::setName(node, text.qString());
    return 0;
}

unsigned mzMetaTreeApiImpl::setIntValue(metaTreePtrT node, int value)
{
    S::setIntValue(node, value);
    return 0;
}

unsigned mzMetaTreeApiImpl::setDoubleValue(metaTreePtrT node, double value)
{
    S::setDoubleValue(node, value);
    return 0;
}

unsigned mzMetaTreeApiImpl::setString(metaTreePtrT node, const mzComStringC &text)
{
    S::setString(node, text.qString());
    return 0;
}

unsigned mzMetaTreeApiImpl::setTokenIndex(metaTreePtrT node, int index)
{
    S::setTokenIndex(node, index);
    return 0;
}

unsigned mzMetaTreeApiImpl::copyToken(metaTreePtrT target, metaTreePtrT source)
{
    S::copyToken(target, source);
    return 0;
}

unsigned mzMetaTreeApiImpl::findPattern(metaTreePtrT pattern, metaTreePtrT start,
                                        int compareTokens, metaTreePtrT &out)
{
    out = S::findPattern(pattern, start, compareTokens != 0);
    return 0;
}

unsigned mzMetaTreeApiImpl::treesEqual(metaTreePtrT a, metaTreePtrT b, int compareTokens, int &out)
{
    out = S::treesEqual(a, b, compareTokens != 0);
    return 0;
}

unsigned mzMetaTreeApiImpl::splitChainUncounted(metaTreePtrT node, metaTreePtrT &out)
{
    out = S::splitChainUncounted(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::isAncestorOrEarlier(metaTreePtrT a, metaTreePtrT b, int ancestorsOnly,
                                                int &out)
{
    out = S::isAncestorOrEarlier(a, b, ancestorsOnly != 0);
    return 0;
}

unsigned mzMetaTreeApiImpl::nodeId(metaTreePtrT node, int64_t &out)
{
    out = node ? node->id : 0;
    return 0;
}

unsigned mzMetaTreeApiImpl::setNodeId(metaTreePtrT node, int64_t id)
{
    if (node)
        node->id = id;
    return 0;
}

unsigned mzMetaTreeApiImpl::numberNodes(metaTreePtrT node, int &counter)
{
    S::numberNodes(node, counter);
    return 0;
}

unsigned mzMetaTreeApiImpl::copyChain(metaTreePtrT node, metaTreePtrT &out)
{
    out = S::copyChain(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::deepCopy(metaTreePtrT node, metaTreePtrT &out)
{
    out = S::deepCopy(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::parent(metaTreePtrT node, metaTreePtrT &out)
{
    out = node ? node->parent : nullptr;
    return 0;
}

unsigned mzMetaTreeApiImpl::root(metaTreePtrT node, metaTreePtrT &out)
{
    out = S::root(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::nextSibling(metaTreePtrT node, metaTreePtrT &out)
{
    out = node ? node->next : nullptr;
    return 0;
}

unsigned mzMetaTreeApiImpl::previousSibling(metaTreePtrT node, metaTreePtrT &out)
{
    out = node ? node->previous : nullptr;
    return 0;
}

unsigned mzMetaTreeApiImpl::firstChild(metaTreePtrT node, metaTreePtrT &out)
{
    out = node ? node->firstChild : nullptr;
    return 0;
}

unsigned mzMetaTreeApiImpl::firstSibling(metaTreePtrT node, metaTreePtrT &out)
{
    out = S::firstSibling(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::lastSibling(metaTreePtrT node, metaTreePtrT &out)
{
    out = S::lastSibling(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::coversPattern(metaTreePtrT pattern, metaTreePtrT chain, int firstOnly,
                                          int &out)
{
    out = S::coversPattern(pattern, chain, firstOnly != 0);
    return 0;
}

unsigned mzMetaTreeApiImpl::detach(metaTreePtrT node, metaTreePtrT &out)
{
    out = S::detach(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::splitChain(metaTreePtrT node, metaTreePtrT &out)
{
    out = S::splitChain(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::chainLengthFrom(metaTreePtrT node, int &out)
{
    out = S::chainLengthFrom(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::positionInChain(metaTreePtrT node, int &out)
{
    out = S::positionInChain(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::clearChildren(metaTreePtrT node)
{
    S::clearChildren(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::prependChildren(metaTreePtrT chain, metaTreePtrT parent)
{
    S::prependChildren(chain, parent);
    return 0;
}

unsigned mzMetaTreeApiImpl::appendToChain(metaTreePtrT chain, metaTreePtrT member)
{
    S::appendToChain(chain, member);
    return 0;
}

unsigned mzMetaTreeApiImpl::insertAfter(metaTreePtrT chain, metaTreePtrT member)
{
    S::insertAfter(chain, member);
    return 0;
}

unsigned mzMetaTreeApiImpl::insertBefore(metaTreePtrT chain, metaTreePtrT member)
{
    S::insertBefore(chain, member);
    return 0;
}

unsigned mzMetaTreeApiImpl::appendChildren(metaTreePtrT chain, metaTreePtrT parent)
{
    S::appendChildren(chain, parent);
    return 0;
}

unsigned mzMetaTreeApiImpl::newKey(const mzComStringC &text, metaTreePtrT &out)
{
    out = S::newName(text.qString());
    return 0;
}

unsigned mzMetaTreeApiImpl::nthSibling(metaTreePtrT node, int n, metaTreePtrT &out)
{
    out = S::nthSibling(node, n);
    return 0;
}

unsigned mzMetaTreeApiImpl::insertNewNamedChild(metaTreePtrT parent, const mzComStringC &text,
                                                int position, metaTreePtrT &out)
{
    out = S::insertNewNamedChild(parent, text.qString(), position);
    return 0;
}

unsigned mzMetaTreeApiImpl::appendNewTextChild(metaTreePtrT parent, const mzComStringC &text,
                                               metaTreePtrT &out)
{
    return appendNewStringChild(parent, text, out);
}

unsigned mzMetaTreeApiImpl::appendNewNameChild(metaTreePtrT parent, const mzComStringC &text,
                                               metaTreePtrT &out)
{
    out = S::appendNewNameChild(parent, text.qString());
    return 0;
}

unsigned mzMetaTreeApiImpl::appendNewIntChild(metaTreePtrT parent, int value, metaTreePtrT &out)
{
    out = S::appendNewIntChild(parent, value);
    return 0;
}

unsigned mzMetaTreeApiImpl::appendNewDoubleChild(metaTreePtrT parent, double value,
                                                 metaTreePtrT &out)
{
    out = S::appendNewDoubleChild(parent, value);
    return 0;
}

unsigned mzMetaTreeApiImpl::appendNewStringChild(metaTreePtrT parent, const mzComStringC &text,
                                                 metaTreePtrT &out)
{
    out = S::appendNewStringChild(parent, text.qString());
    return 0;
}

unsigned mzMetaTreeApiImpl::isVariant(metaTreePtrT node, bool &out)
{
    out = S::isVariant(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::variantValue(metaTreePtrT node, mzComVariantC &out)
{
    out = S::variantValue(node);
    return 0;
}

unsigned mzMetaTreeApiImpl::setVariantValue(metaTreePtrT node, const mzComVariantC &value)
{
    S::setVariantValue(node, value.toQVariant());
    return 0;
}

unsigned mzMetaTreeApiImpl::serial(metaTreePtrT node, int &out)
{
    out = node ? node->serial : 0;
    return 0;
}

// --- free functions ---------------------------------------------------------

metaTreePtrT metaTreeFirstChild(metaTreePtrT node)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->firstChild(node, out);
    return out;
}

metaTreePtrT metaTreeNextSibling(metaTreePtrT node)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->nextSibling(node, out);
    return out;
}

metaTreePtrT metaTreePreviousSibling(metaTreePtrT node)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->previousSibling(node, out);
    return out;
}

metaTreePtrT metaTreeParentNode(metaTreePtrT node)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->parent(node, out);
    return out;
}

mzComStringC metaTreeNodeText(metaTreePtrT node)
{
    mzComStringC out;
    metaTreeApi()->nameText(node, out);
    return out;
}

mzComStringC metaTreeStringText(metaTreePtrT node)
{
    mzComStringC out;
    metaTreeApi()->stringText(node, out);
    return out;
}

double metaTreeDoubleValue(metaTreePtrT node)
{
    double out = 0;
    metaTreeApi()->doubleValue(node, out);
    return out;
}

metaTreePtrT metaTreeDeepCopy(metaTreePtrT node)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->deepCopy(node, out);
    return out;
}

metaTreePtrT metaTreeCopyChain(metaTreePtrT node)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->copyChain(node, out);
    return out;
}

metaTreePtrT metaTreeCopyNode(metaTreePtrT node)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->copyNode(node, out);
    return out;
}

metaTreePtrT metaTreeDetachNode(metaTreePtrT node)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->detach(node, out);
    return out;
}

metaTreePtrT metaTreeNthSibling(metaTreePtrT node, int n)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->nthSibling(node, n, out);
    return out;
}

metaTreePtrT metaTreeFindPattern(metaTreePtrT pattern, metaTreePtrT start, int compareTokens)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->findPattern(pattern, start, compareTokens, out);
    return out;
}

int metaTreeCoversPattern(metaTreePtrT pattern, metaTreePtrT chain, int firstOnly)
{
    int out = 0;
    metaTreeApi()->coversPattern(pattern, chain, firstOnly, out);
    return out;
}

metaTreePtrT metaTreeNewEmpty()
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->newEmpty(out);
    return out;
}

metaTreePtrT metaTreeNewName(const mzComStringC &text)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->newName(text, out);
    return out;
}

metaTreePtrT metaTreeNewKey(const mzComStringC &text)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->newKey(text, out);
    return out;
}

metaTreePtrT metaTreeNewString(const mzComStringC &text)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->newString(text, out);
    return out;
}

metaTreePtrT metaTreeNewDoubleValue(double value)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->newDoubleValue(value, out);
    return out;
}

metaTreePtrT metaTreeNewIntValue(int value)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->newIntValue(value, out);
    return out;
}

metaTreePtrT metaTreeInsertNewNamedChild(metaTreePtrT parent, const mzComStringC &text,
                                         int position)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->insertNewNamedChild(parent, text, position, out);
    return out;
}

metaTreePtrT metaTreeReadFile(const mzComStringC &path)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->readFile(path, out);
    return out;
}

metaTreePtrT metaTreeReadString(const mzComStringC &text)
{
    metaTreePtrT out = nullptr;
    metaTreeApi()->readString(text, out);
    return out;
}

int metaTreeWriteFile(metaTreePtrT node, const mzComStringC &path, int single, int options)
{
    int ok = 0;
    metaTreeApi()->writeFile(node, path, single, options, ok);
    return ok;
}

mzComStringC metaTreeWriteToString(metaTreePtrT node, int single, int options)
{
    mzComStringC out;
    metaTreeApi()->writeToString(node, out, single, options);
    return out;
}

mzComStringC metaTreeTokenToString(metaTreePtrT node)
{
    mzComStringC out;
    metaTreeApi()->tokenToString(node, out);
    return out;
}
