#pragma once
// One step of a conversion path: a translator edge of the format manager's
// graph, named by the indices of its input node, its output node and the
// edge within their cell, with the step's transfer option pages.

#include "TavoGeomCore/translator/PFormatKey.h"
#include "TavoGeomCore/translator/mDllIfaceExecuteIOC.h"

#include <QList>

#include <memory>

class mDllIfaceFmtConvPathElmCPrivate;

class mDllIfaceFmtConvPathElmC
{
public:
    mDllIfaceFmtConvPathElmC(int from, int to, int alternative);
    // The option data is deep-copied; the copy owns its nodes.
    mDllIfaceFmtConvPathElmC(const mDllIfaceFmtConvPathElmC &other);
    mDllIfaceFmtConvPathElmC &operator=(const mDllIfaceFmtConvPathElmC &other);
    ~mDllIfaceFmtConvPathElmC();

    int from() const;
    int to() const;
    int alternativeIndex() const;
    // Choosing another edge drops the option data taken from the former one.
    void setAlternative(int alternative);

    PFormatKey inputFormat() const;
    PFormatKey outputFormat() const;
    PFormatDescr outputFormatDescr() const;
    int alternativeCount() const;
    PFormatGraphEdge alternative(int i) const;
    PFormatGraphEdge currentAlternative() const;

    // The step's pages; filled on first use from the current edge's options.
    mDllIfaceOptionPageListC transferOptionPages();
    bool hasTransferOptionPages() const;
    metaObjectC options() const;

    bool convert(mDllIfaceExecuteIOC &record);
    int testPrecond(mDllIfaceExecuteIOC *record);
    bool detect(const QString &fileName);

private:
    std::unique_ptr<mDllIfaceFmtConvPathElmCPrivate> d;
};

// An ordered list of steps; valid when it holds at least one.
typedef QList<mDllIfaceFmtConvPathElmC> PFormatConversionPath;
