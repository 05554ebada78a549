#pragma once
// The object behind mzIMetaTreeApi: the one process-wide meta-tree store. It
// holds no data of its own; every operation is the store operation of the
// same name (metaTreeStore, the text reader and writer).

#include "TavoGeomCore/meta/mzIMetaTreeApi.h"

class mzMetaTreeApiImpl : public mzComBaseC, public mzIMetaTreeApi
{
public:
    mzMetaTreeApiImpl() = default;

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override;
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }

    unsigned generation(int &out) override;
    unsigned compareKeys(metaTreePtrT a, metaTreePtrT b, int &out) override;
    unsigned nameEquals(metaTreePtrT node, const mzComStringC &text, int &out) override;
    unsigned assignNode(metaTreePtrT target, metaTreePtrT source) override;
    unsigned readFile(const mzComStringC &path, metaTreePtrT &out) override;
    unsigned readFileWithError(const mzComStringC &path, int rawStrings, int &line,
                               mzComStringC &message, metaTreePtrT &out) override;
    unsigned readString(const mzComStringC &text, metaTreePtrT &out) override;
    unsigned readStringWithError(const mzComStringC &text, int rawStrings, int &line,
                                 mzComStringC &message, metaTreePtrT &out) override;
    unsigned writeFile(metaTreePtrT node, const mzComStringC &path, int single, int options,
                       int &ok) override;
    unsigned writeString(metaTreePtrT node, int single, int options, mzComStringC &target) override;
    unsigned writeToString(metaTreePtrT node, mzComStringC &target, int single, int options) override;
    unsigned tokenToString(metaTreePtrT node, mzComStringC &target) override;
    unsigned writeChainToString(metaTreePtrT node, mzComStringC &target, int options) override;
    unsigned writeNodeToString(metaTreePtrT node, mzComStringC &target, int options) override;
    unsigned copyNode(metaTreePtrT source, metaTreePtrT &out) override;
    unsigned newName(const mzComStringC &text, metaTreePtrT &out) override;
    unsigned newIntValue(int value, metaTreePtrT &out) override;
    unsigned newDoubleValue(double value, metaTreePtrT &out) override;
    unsigned newString(const mzComStringC &text, metaTreePtrT &out) override;
    unsigned newEmpty(metaTreePtrT &out) override;
    unsigned freeNode(metaTreePtrT node) override;
    unsigned isName(metaTreePtrT node, bool &out) override;
    unsigned isString(metaTreePtrT node, bool &out) override;
    unsigned isValue(metaTreePtrT node, bool &out) override;
    unsigned nameText(metaTreePtrT node, mzComStringC &out) override;
    unsigned stringText(metaTreePtrT node, mzComStringC &out) override;
    unsigned doubleValue(metaTreePtrT node, double &out) override;
    unsigned intValue(metaTreePtrT node, int &out) override;
    unsigned tokenIndex(metaTreePtrT node, int &out) override;
    unsigned setName(metaTreePtrT node, const mzComStringC &text) override;
    unsigned setIntValue(metaTreePtrT node, int value) override;
    unsigned setDoubleValue(metaTreePtrT node, double value) override;
    unsigned setString(metaTreePtrT node, const mzComStringC &text) override;
    unsigned setTokenIndex(metaTreePtrT node, int index) override;
    unsigned copyToken(metaTreePtrT target, metaTreePtrT source) override;
    unsigned findPattern(metaTreePtrT pattern, metaTreePtrT start, int compareTokens,
                         metaTreePtrT &out) override;
    unsigned treesEqual(metaTreePtrT a, metaTreePtrT b, int compareTokens, int &out) override;
    unsigned splitChainUncounted(metaTreePtrT node, metaTreePtrT &out) override;
    unsigned isAncestorOrEarlier(metaTreePtrT a, metaTreePtrT b, int ancestorsOnly,
                                 int &out) override;
    unsigned nodeId(metaTreePtrT node, int64_t &out) override;
    unsigned setNodeId(metaTreePtrT node, int64_t id) override;
    unsigned numberNodes(metaTreePtrT node, int &counter) override;
    unsigned copyChain(metaTreePtrT node, metaTreePtrT &out) override;
    unsigned deepCopy(metaTreePtrT node, metaTreePtrT &out) override;
    unsigned parent(metaTreePtrT node, metaTreePtrT &out) override;
    unsigned root(metaTreePtrT node, metaTreePtrT &out) override;
    unsigned nextSibling(metaTreePtrT node, metaTreePtrT &out) override;
    unsigned previousSibling(metaTreePtrT node, metaTreePtrT &out) override;
    unsigned firstChild(metaTreePtrT node, metaTreePtrT &out) override;
    unsigned firstSibling(metaTreePtrT node, metaTreePtrT &out) override;
    unsigned lastSibling(metaTreePtrT node, metaTreePtrT &out) override;
    unsigned coversPattern(metaTreePtrT pattern, metaTreePtrT chain, int firstOnly,
                           int &out) override;
    unsigned detach(metaTreePtrT node, metaTreePtrT &out) override;
    unsigned splitChain(metaTreePtrT node, metaTreePtrT &out) override;
    unsigned chainLengthFrom(metaTreePtrT node, int &out) override;
    unsigned positionInChain(metaTreePtrT node, int &out) override;
    unsigned clearChildren(metaTreePtrT node) override;
    unsigned prependChildren(metaTreePtrT chain, metaTreePtrT parent) override;
    unsigned appendToChain(metaTreePtrT chain, metaTreePtrT member) override;
    unsigned insertAfter(metaTreePtrT chain, metaTreePtrT member) override;
    unsigned insertBefore(metaTreePtrT chain, metaTreePtrT member) override;
    unsigned appendChildren(metaTreePtrT chain, metaTreePtrT parent) override;
    unsigned newKey(const mzComStringC &text, metaTreePtrT &out) override;
    unsigned nthSibling(metaTreePtrT node, int n, metaTreePtrT &out) override;
    unsigned insertNewNamedChild(metaTreePtrT parent, const mzComStringC &text, int position,
                                 metaTreePtrT &out) override;
    unsigned appendNewTextChild(metaTreePtrT parent, const mzComStringC &text,
                                metaTreePtrT &out) override;
    unsigned appendNewNameChild(metaTreePtrT parent, const mzComStringC &text,
                                metaTreePtrT &out) override;
    unsigned appendNewIntChild(metaTreePtrT parent, int value, metaTreePtrT &out) override;
    unsigned appendNewDoubleChild(metaTreePtrT parent, double value, metaTreePtrT &out) override;
    unsigned appendNewStringChild(metaTreePtrT parent, const mzComStringC &text,
                                  metaTreePtrT &out) override;
    unsigned isVariant(metaTreePtrT node, bool &out) override;
    unsigned variantValue(metaTreePtrT node, mzComVariantC &out) override;
    unsigned setVariantValue(metaTreePtrT node, const mzComVariantC &value) override;
    unsigned serial(metaTreePtrT node, int &out) override;
};
