#pragma once
// Small helpers of the meta-model tests: trees from text and back.

#include "TavoGeomCore/meta/metaTreeTextReader.h"
#include "TavoGeomCore/meta/metaTreeTextWriter.h"

#include <QString>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// A parsed chain freed at the end of the scope.
struct metaTestTree {
    explicit metaTestTree(const QString &text) : node(metaTreeTextReader().parse(text)) {}
    ~metaTestTree() { metaTreeStore::freeNode(node); }
    metaTestTree(const metaTestTree &) = delete;
    metaTestTree &operator=(const metaTestTree &) = delete;
    metaTreePtrT operator->() const { return node; }
    metaTreePtrT node;
};

inline QString metaTestWrite(metaTreePtrT node, bool single = false, int options = 0)
{
    QString text;
    metaTreeTextWriter(&text).write(node, single, options);
    return text;
}

// The n-th child (0-based) of a node.
inline metaTreePtrT metaTestChild(metaTreePtrT node, int n)
{
    return metaTreeStore::nthSibling(node ? node->firstChild : nullptr, n);
}
