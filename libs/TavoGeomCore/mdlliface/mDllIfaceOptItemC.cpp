#include "TavoGeomCore/mdlliface/mDllIfaceOptItemC.h"

namespace S = metaTreeStore;

namespace {

const mzComStringC &valKey()
{
    static const mzComStringC key("VAL");
    return key;
}

} // namespace

bool mDllIfaceSameId(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool mDllIfaceOptBaseC::isBaseType() const
{
    static const char *const baseTypes[] = {"int", "str", "dbl", "intsel", "strsel", "file", "bool", "compound", "dir"};
    const metaTreePtrT typ = findChild(mzComStringC("TYP"));
    if (!typ)
        return false;
    const QString text = metaObjStrC(typ, false).get().qString();
    for (const char *name : baseTypes) {
        if (text == QLatin1String(name))
            return true;
    }
    return false;
}

mzComStringC mDllIfaceOptItemC::strValue() const
{
    const metaTreePtrT val = findChild(valKey());
    const metaTreePtrT token = val ? val->firstChild : nullptr;
    if (S::isString(token))
        return mzComStringC(S::text(token));
    if (S::isValue(token))
        return mzComStringC(QString::number(S::doubleValue(token), 'g', 14));
    return mzComStringC();
}

double mDllIfaceOptItemC::value() const
{
    const metaTreePtrT val = findChild(valKey());
    const metaTreePtrT token = val ? val->firstChild : nullptr;
    if (S::isValue(token))
        return S::doubleValue(token);
    if (S::isString(token)) {
        bool ok = false;
        const double number = S::text(token).toDouble(&ok);
        return ok ? number : 0.0;
    }
    return 0.0;
}

void mDllIfaceOptItemC::replaceValue(metaTreePtrT token)
{
    if (!hasNode()) {
        S::freeNode(token);
        return;
    }
    removeChild(valKey());
    const metaTreePtrT val = addEmptyChild(valKey());
    S::appendChildren(token, val);
}

void mDllIfaceOptItemC::setStrValue(const mzComStringC &text)
{
    replaceValue(S::newString(text.qString()));
}

void mDllIfaceOptItemC::setValue(double number)
{
    replaceValue(S::newDoubleValue(number));
}

void mDllIfaceOptItemC::copyValueFrom(const mDllIfaceOptItemC &other)
{
    const metaTreePtrT source = other.findChild(valKey());
    if (!source || !hasNode())
        return;
    // Copied first: the other option may be this one.
    const metaTreePtrT copy = S::deepCopy(source);
    removeChild(valKey());
    appendChildNode(copy, false);
}
