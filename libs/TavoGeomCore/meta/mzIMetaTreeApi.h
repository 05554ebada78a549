#pragma once
// mzIMetaTreeApi, the component-model interface of the one process-wide
// meta-tree store, and the one-line free functions through which most code
// calls it. Modules loaded at run time build against the order of the
// interface's operations; keep it.
//
// Every operation returns 0; results come back through the out parameters.
// Writing operations append to their target text.

#include "TavoGeomCore/meta/metaTreeNode.h"

#include "TavoCore/mzcom/mzComBase.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/mzComVariant.h"

struct mzIMetaTreeApi : mzIUnknown {
    MZCOM_INTERFACE(mzIMetaTreeApi)
    virtual unsigned generation(int &out) = 0;
    virtual unsigned compareKeys(metaTreePtrT a, metaTreePtrT b, int &out) = 0;
    virtual unsigned nameEquals(metaTreePtrT node, const mzComStringC &text, int &out) = 0;
    virtual unsigned assignNode(metaTreePtrT target, metaTreePtrT source) = 0;
    virtual unsigned readFile(const mzComStringC &path, metaTreePtrT &out) = 0;
    virtual unsigned readFileWithError(const mzComStringC &path, int rawStrings, int &line,
                                       mzComStringC &message, metaTreePtrT &out) = 0;
    virtual unsigned readString(const mzComStringC &text, metaTreePtrT &out) = 0;
    virtual unsigned readStringWithError(const mzComStringC &text, int rawStrings, int &line,
                                         mzComStringC &message, metaTreePtrT &out) = 0;
    virtual unsigned writeFile(metaTreePtrT node, const mzComStringC &path, int single,
                               int options, int &ok) = 0;
    virtual unsigned writeString(metaTreePtrT node, int single, int options,
                                 mzComStringC &target) = 0;
    virtual unsigned writeToString(metaTreePtrT node, mzComStringC &target, int single,
                                   int options) = 0;
    virtual unsigned tokenToString(metaTreePtrT node, mzComStringC &target) = 0;
    virtual unsigned writeChainToString(metaTreePtrT node, mzComStringC &target, int options) = 0;
    virtual unsigned writeNodeToString(metaTreePtrT node, mzComStringC &target, int options) = 0;
    virtual unsigned copyNode(metaTreePtrT source, metaTreePtrT &out) = 0;
    virtual unsigned newName(const mzComStringC &text, metaTreePtrT &out) = 0;
    virtual unsigned newIntValue(int value, metaTreePtrT &out) = 0;
    virtual unsigned newDoubleValue(double value, metaTreePtrT &out) = 0;
    virtual unsigned newString(const mzComStringC &text, metaTreePtrT &out) = 0;
    virtual unsigned newEmpty(metaTreePtrT &out) = 0;
    virtual unsigned freeNode(metaTreePtrT node) = 0;
    virtual unsigned isName(metaTreePtrT node, bool &out) = 0;
    virtual unsigned isString(metaTreePtrT node, bool &out) = 0;
    virtual unsigned isValue(metaTreePtrT node, bool &out) = 0;
    virtual unsigned nameText(metaTreePtrT node, mzComStringC &out) = 0;
    virtual unsigned stringText(metaTreePtrT node, mzComStringC &out) = 0;
    virtual unsigned doubleValue(metaTreePtrT node, double &out) = 0;
    virtual unsigned intValue(metaTreePtrT node, int &out) = 0;
    virtual unsigned tokenIndex(metaTreePtrT node, int &out) = 0;
    virtual unsigned setName(metaTreePtrT node, const mzComStringC &text) = 0;
    virtual unsigned setIntValue(metaTreePtrT node, int value) = 0;
    virtual unsigned setDoubleValue(metaTreePtrT node, double value) = 0;
    virtual unsigned setString(metaTreePtrT node, const mzComStringC &text) = 0;
    virtual unsigned setTokenIndex(metaTreePtrT node, int index) = 0;
    virtual unsigned copyToken(metaTreePtrT target, metaTreePtrT source) = 0;
    virtual unsigned findPattern(metaTreePtrT pattern, metaTreePtrT start, int compareTokens,
                                 metaTreePtrT &out) = 0;
    virtual unsigned treesEqual(metaTreePtrT a, metaTreePtrT b, int compareTokens, int &out) = 0;
    virtual unsigned splitChainUncounted(metaTreePtrT node, metaTreePtrT &out) = 0;
    virtual unsigned isAncestorOrEarlier(metaTreePtrT a, metaTreePtrT b, int ancestorsOnly,
                                         int &out) = 0;
    virtual unsigned nodeId(metaTreePtrT node, int64_t &out) = 0;
    virtual unsigned setNodeId(metaTreePtrT node, int64_t id) = 0;
    virtual unsigned numberNodes(metaTreePtrT node, int &counter) = 0;
    virtual unsigned copyChain(metaTreePtrT node, metaTreePtrT &out) = 0;
    virtual unsigned deepCopy(metaTreePtrT node, metaTreePtrT &out) = 0;
    virtual unsigned parent(metaTreePtrT node, metaTreePtrT &out) = 0;
    virtual unsigned root(metaTreePtrT node, metaTreePtrT &out) = 0;
    virtual unsigned nextSibling(metaTreePtrT node, metaTreePtrT &out) = 0;
    virtual unsigned previousSibling(metaTreePtrT node, metaTreePtrT &out) = 0;
    virtual unsigned firstChild(metaTreePtrT node, metaTreePtrT &out) = 0;
    virtual unsigned firstSibling(metaTreePtrT node, metaTreePtrT &out) = 0;
    virtual unsigned lastSibling(metaTreePtrT node, metaTreePtrT &out) = 0;
    virtual unsigned coversPattern(metaTreePtrT pattern, metaTreePtrT chain, int firstOnly,
                                   int &out) = 0;
    virtual unsigned detach(metaTreePtrT node, metaTreePtrT &out) = 0;
    virtual unsigned splitChain(metaTreePtrT node, metaTreePtrT &out) = 0;
    virtual unsigned chainLengthFrom(metaTreePtrT node, int &out) = 0;
    virtual unsigned positionInChain(metaTreePtrT node, int &out) = 0;
    virtual unsigned clearChildren(metaTreePtrT node) = 0;
    virtual unsigned prependChildren(metaTreePtrT chain, metaTreePtrT parent) = 0;
    virtual unsigned appendToChain(metaTreePtrT chain, metaTreePtrT member) = 0;
    virtual unsigned insertAfter(metaTreePtrT chain, metaTreePtrT member) = 0;
    virtual unsigned insertBefore(metaTreePtrT chain, metaTreePtrT member) = 0;
    virtual unsigned appendChildren(metaTreePtrT chain, metaTreePtrT parent) = 0;
    virtual unsigned newKey(const mzComStringC &text, metaTreePtrT &out) = 0;
    virtual unsigned nthSibling(metaTreePtrT node, int n, metaTreePtrT &out) = 0;
    virtual unsigned insertNewNamedChild(metaTreePtrT parent, const mzComStringC &text,
                                         int position, metaTreePtrT &out) = 0;
    virtual unsigned appendNewTextChild(metaTreePtrT parent, const mzComStringC &text,
                                        metaTreePtrT &out) = 0;
    virtual unsigned appendNewNameChild(metaTreePtrT parent, const mzComStringC &text,
                                        metaTreePtrT &out) = 0;
    virtual unsigned appendNewIntChild(metaTreePtrT parent, int value, metaTreePtrT &out) = 0;
    virtual unsigned appendNewDoubleChild(metaTreePtrT parent, double value, metaTreePtrT &out) = 0;
    virtual unsigned appendNewStringChild(metaTreePtrT parent, const mzComStringC &text,
                                          metaTreePtrT &out) = 0;
    virtual unsigned isVariant(metaTreePtrT node, bool &out) = 0;
    virtual unsigned variantValue(metaTreePtrT node, mzComVariantC &out) = 0;
    virtual unsigned setVariantValue(metaTreePtrT node, const mzComVariantC &value) = 0;
    virtual unsigned serial(metaTreePtrT node, int &out) = 0;

protected:
    ~mzIMetaTreeApi() = default;
};

// The process-wide store, borrowed: no reference is added for the caller and
// the store is never released.
mzIMetaTreeApi *metaTreeApi();

// One-line calls of single store operations.
metaTreePtrT metaTreeFirstChild(metaTreePtrT node);
metaTreePtrT metaTreeNextSibling(metaTreePtrT node);
metaTreePtrT metaTreePreviousSibling(metaTreePtrT node);
metaTreePtrT metaTreeParentNode(metaTreePtrT node);
mzComStringC metaTreeNodeText(metaTreePtrT node);
mzComStringC metaTreeStringText(metaTreePtrT node);
double metaTreeDoubleValue(metaTreePtrT node);
metaTreePtrT metaTreeDeepCopy(metaTreePtrT node);
metaTreePtrT metaTreeCopyChain(metaTreePtrT node);
metaTreePtrT metaTreeCopyNode(metaTreePtrT node);
metaTreePtrT metaTreeDetachNode(metaTreePtrT node);
metaTreePtrT metaTreeNthSibling(metaTreePtrT node, int n);
metaTreePtrT metaTreeFindPattern(metaTreePtrT pattern, metaTreePtrT start, int compareTokens);
int metaTreeCoversPattern(metaTreePtrT pattern, metaTreePtrT chain, int firstOnly);
metaTreePtrT metaTreeNewEmpty();
metaTreePtrT metaTreeNewName(const mzComStringC &text);
metaTreePtrT metaTreeNewKey(const mzComStringC &text);
metaTreePtrT metaTreeNewString(const mzComStringC &text);
metaTreePtrT metaTreeNewDoubleValue(double value);
metaTreePtrT metaTreeNewIntValue(int value);
metaTreePtrT metaTreeInsertNewNamedChild(metaTreePtrT parent, const mzComStringC &text,
                                         int position);
metaTreePtrT metaTreeReadFile(const mzComStringC &path);
metaTreePtrT metaTreeReadString(const mzComStringC &text);
int metaTreeWriteFile(metaTreePtrT node, const mzComStringC &path, int single, int options);
mzComStringC metaTreeWriteToString(metaTreePtrT node, int single, int options);
mzComStringC metaTreeTokenToString(metaTreePtrT node);
