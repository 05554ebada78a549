#include "TavoGeomCore/meta/metaObjAttribute.h"

namespace S = metaTreeStore;

int *metaObjDummyOk(int *ok)
{
    static thread_local int dummy = 0;
    return ok ? ok : &dummy;
}

namespace {

// The value token of an attribute node when it has the kind, else null.
metaTreePtrT valueOf(metaTreePtrT attribute, metaTreeTokenKind kind)
{
    if (!attribute || !attribute->firstChild || attribute->firstChild->token.kind() != kind)
        return nullptr;
    return attribute->firstChild;
}

metaTreePtrT tokenOf(metaTreePtrT node, metaTreeTokenKind kind)
{
    return node && node->token.kind() == kind ? node : nullptr;
}

// Writes into the first child when it has the kind, makes it when the node
// has none, and leaves a first child of another kind alone.
template <class Make, class Set>
void writeAttribute(metaTreePtrT attribute, metaTreeTokenKind kind, Make make, Set set)
{
    if (!attribute)
        return;
    if (metaTreePtrT first = attribute->firstChild) {
        if (first->token.kind() == kind)
            set(first);
        return;
    }
    S::prependChildren(make(), attribute);
}

template <class T, class Read>
T readToken(metaTreePtrT token, int *ok, T none, Read read)
{
    int *flag = metaObjDummyOk(ok);
    *flag = 0;
    if (!token)
        return none;
    *flag = 1;
    return read(token);
}

mzComStringC textOf(metaTreePtrT n)
{
    return mzComStringC(S::text(n));
}

} // namespace

mzComStringC metaObjStrC::get(int *ok) const
{
    return readToken(valueOf(m_node, metaTreeTokenString), ok, mzComStringC(), textOf);
}

void metaObjStrC::set(const mzComStringC &value)
{
    writeAttribute(
            m_node, metaTreeTokenString, [&] { return S::newString(value.qString()); },
            [&](metaTreePtrT n) { S::setString(n, value.qString()); });
}

int metaObjIntC::get(int *ok) const
{
    return readToken(valueOf(m_node, metaTreeTokenValue), ok, 0, S::intValue);
}

void metaObjIntC::set(int value)
{
    writeAttribute(
            m_node, metaTreeTokenValue, [&] { return S::newIntValue(value); },
            [&](metaTreePtrT n) { S::setIntValue(n, value); });
}

double metaObjDoubleC::get(int *ok) const
{
    return readToken(valueOf(m_node, metaTreeTokenValue), ok, 0.0, S::doubleValue);
}

void metaObjDoubleC::set(double value)
{
    writeAttribute(
            m_node, metaTreeTokenValue, [&] { return S::newDoubleValue(value); },
            [&](metaTreePtrT n) { S::setDoubleValue(n, value); });
}

mzComStringC metaObjKeyC::get(int *ok) const
{
    return readToken(valueOf(m_node, metaTreeTokenName), ok, mzComStringC(), textOf);
}

void metaObjKeyC::set(const mzComStringC &value)
{
    writeAttribute(
            m_node, metaTreeTokenName, [&] { return S::newName(value.qString()); },
            [&](metaTreePtrT n) { S::setName(n, value.qString()); });
}

mzComStringC metaObjStrNodeC::get(int *ok) const
{
    return readToken(tokenOf(m_node, metaTreeTokenString), ok, mzComStringC(), textOf);
}

void metaObjStrNodeC::set(const mzComStringC &value)
{
    if (S::isString(m_node))
        S::setString(m_node, value.qString());
}

int metaObjIntNodeC::get(int *ok) const
{
    return readToken(tokenOf(m_node, metaTreeTokenValue), ok, 0, S::intValue);
}

void metaObjIntNodeC::set(int value)
{
    if (S::isValue(m_node))
        S::setIntValue(m_node, value);
}

double metaObjDoubleNodeC::get(int *ok) const
{
    return readToken(tokenOf(m_node, metaTreeTokenValue), ok, 0.0, S::doubleValue);
}

void metaObjDoubleNodeC::set(double value)
{
    if (S::isValue(m_node))
        S::setDoubleValue(m_node, value);
}
