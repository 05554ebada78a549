#pragma once
// Execution records of interface modules: the meta tree that one translator
// run reads its formats, data and options from and leaves its answer in.
//
// Layout:
//   IFACEEXEIO  NAME VERSION OUTMODE INNAME INMODE TRANSFERMODE
//               OUTPUTLOCATION RESTEXT RESSTATE RECID
//     INPUTDATA   one data node (FILE, DIR, a meta tree or a value node)
//     OUTPUTDATA  the same kinds
//     CUSTOMDATA
//       OPTIONS
//         TRANSFEROPTPAGES  the transfer option pages of the running step
//
// Every class is a view on one node; the constructors with an integer flag
// make a new root named by the class key, owned when the flag is set.

#include "TavoGeomCore/mdlliface/mDllIfaceOptionPageC.h"

#define MDLL_ROOT_CLASS(Class, Key)                                                                \
    META_OBJECT_CONSTRUCTORS(Class, mBaseDllC)                                                     \
    explicit Class(int owns) : mBaseDllC(mzComStringC(Key), owns != 0) {}                          \
    static mzComStringC classKey() { return mzComStringC(Key); }

class mBaseDllC : public metaObjectC
{
public:
    mBaseDllC() = default;
    mBaseDllC(metaTreePtrT node, bool owns) : metaObjectC(node, owns) {}
    mBaseDllC(const metaObjectC &other, int ownOverride = -1) : metaObjectC(other, ownOverride) {}
    mBaseDllC(const mzComStringC &key, bool owns) : metaObjectC(key, owns) {}
};

class mDllIfaceOptionsC : public mBaseDllC
{
    META_OBJECT_CONSTRUCTORS(mDllIfaceOptionsC, mBaseDllC)
    static mzComStringC classKey() { return mzComStringC("OPTIONS"); }

    mDllIfaceOptionPageListC objTRANSFEROPTPAGES()
    {
        return mDllIfaceOptionPageListC(getOrAddChild(mzComStringC("TRANSFEROPTPAGES")), false);
    }
};

class mDllIfaceCustomDataC : public mBaseDllC
{
    META_OBJECT_CONSTRUCTORS(mDllIfaceCustomDataC, mBaseDllC)
    static mzComStringC classKey() { return mzComStringC("CUSTOMDATA"); }

    mDllIfaceOptionsC objOPTIONS() { return mDllIfaceOptionsC(getOrAddChild(mzComStringC("OPTIONS")), false); }
};

class mDllIfaceFileNameC : public mBaseDllC
{
    MDLL_ROOT_CLASS(mDllIfaceFileNameC, "FILE")
    MDLL_ATTR_STR(NAME)
};

class mDllIfaceDirNameC : public mBaseDllC
{
    MDLL_ROOT_CLASS(mDllIfaceDirNameC, "DIR")
    MDLL_ATTR_STR(NAME)
};

class mDllIfaceExecuteIOC : public mBaseDllC
{
    MDLL_ROOT_CLASS(mDllIfaceExecuteIOC, "IFACEEXEIO")

    MDLL_ATTR_STR(NAME)
    MDLL_ATTR_STR(VERSION)
    MDLL_ATTR_INT(OUTMODE)
    MDLL_ATTR_STR(INNAME)
    MDLL_ATTR_INT(INMODE)
    MDLL_ATTR_INT(TRANSFERMODE)
    MDLL_ATTR_STR(OUTPUTLOCATION)
    MDLL_ATTR_STR(RESTEXT)
    MDLL_ATTR_INT(RESSTATE)
    MDLL_ATTR_STR(RECID)

    mDllIfaceCustomDataC objCUSTOMDATA()
    {
        return mDllIfaceCustomDataC(getOrAddChild(mzComStringC("CUSTOMDATA")), false);
    }

    // The data node below INPUTDATA / OUTPUTDATA; null when there is none.
    // Never adds a child.
    metaTreePtrT getINPUTDATA() const { return dataOf("INPUTDATA"); }
    metaTreePtrT getOUTPUTDATA() const { return dataOf("OUTPUTDATA"); }
    // Replaces every INPUTDATA (OUTPUTDATA) child by one holding the node: a
    // copy when copy is set, else the node itself, linked into the record.
    // A null node leaves the key without data.
    void setINPUTDATA(metaTreePtrT node, bool copy) { setData("INPUTDATA", node, copy); }
    void setOUTPUTDATA(metaTreePtrT node, bool copy) { setData("OUTPUTDATA", node, copy); }
    // Unlinks the data node from the record and hands it to the caller, who
    // then owns it; the key stays without data.
    metaTreePtrT takeINPUTDATA() { return takeData("INPUTDATA"); }
    metaTreePtrT takeOUTPUTDATA() { return takeData("OUTPUTDATA"); }

    static bool isExecuteIO(metaTreePtrT node);

private:
    metaTreePtrT dataOf(const char *key) const;
    void setData(const char *key, metaTreePtrT node, bool copy);
    metaTreePtrT takeData(const char *key);
};
