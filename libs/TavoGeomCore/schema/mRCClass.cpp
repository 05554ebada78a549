#include "TavoGeomCore/schema/mRCClass.h"

namespace S = metaTreeStore;

namespace {

// Instances nest through base classes and class-kind properties; a stored
// instance tree deeper than this is not searched further.
const int maxSearchDepth = 256;

} // namespace

bool mRCClassDefinitionC::isClassDefinition(metaTreePtrT node)
{
    return S::isName(node) && S::text(node) == QLatin1String("RCCDEF");
}

// ---------------------------------------------------------------------------
// mRCClassDefinitionListC

mRCClassDefinitionC mRCClassDefinitionListC::find(const mzComStringC &name)
{
    const int n = count();
    for (int i = 0; i < n; ++i) {
        mRCClassDefinitionC definition = at(i);
        if (definition.NAME() == name)
            return definition;
    }
    return mRCClassDefinitionC();
}

bool mRCClassDefinitionListC::createInstance(const mzComStringC &name, mRCClassInstanceC &out)
{
    QStringList path;
    return createInstance(name, out, path);
}

bool mRCClassDefinitionListC::createInstance(const mzComStringC &name, mRCClassInstanceC &out, QStringList &path)
{
    mRCClassDefinitionC definition = find(name);
    if (!definition.hasNode())
        return false;
    out.setNode(S::newName(mRCClassInstanceC::classKey().qString()), true);
    out.createFromDefinition(definition, *this, path);
    return true;
}

// ---------------------------------------------------------------------------
// mRCClassInstanceC

void mRCClassInstanceC::setRCIPL(const mRCClassInstancePropertiesC &properties)
{
    const metaTreePtrT target = getOrAddChild(mRCClassInstancePropertiesC::classKey());
    if (!target)
        return;
    S::clearChildren(target);
    const metaTreePtrT source = properties.node();
    if (!source)
        return;
    S::copyToken(target, source);
    if (source->firstChild)
        S::appendChildren(S::copyChain(source->firstChild), target);
}

mRCClassInstanceBaseClassesC mRCClassInstanceC::objRCCIBC()
{
    return mRCClassInstanceBaseClassesC(getOrAddChild(mRCClassInstanceBaseClassesC::classKey()), false);
}

int mRCClassInstanceC::hasRCCIBC() const
{
    return hasChild(mRCClassInstanceBaseClassesC::classKey()) ? 1 : 0;
}

void mRCClassInstanceC::createFromDefinition(mRCClassDefinitionC &definition, mRCClassDefinitionListC &list)
{
    QStringList path;
    createFromDefinition(definition, list, path);
}

void mRCClassInstanceC::createFromDefinition(mRCClassDefinitionC &definition, mRCClassDefinitionListC &list,
                                             QStringList &path)
{
    const mzComStringC className = definition.NAME();
    NAME(className);
    // The classes being instantiated on the way here: a class met again
    // would contain itself without end, and is left out like a missing one.
    path.append(className.toQString());

    objRCIPL().createFromNode(definition.objRCDPL().node(), list, path);

    mRCBaseClassDefinitionEntriesC bases = definition.objRCBL();
    for (int i = 0; i < bases.count(); ++i) {
        mRCBaseClassDefinitionEntryC entry = bases.at(i);
        if (entry.objRCIM().get() != 0)
            continue;
        const mzComStringC baseName = entry.NAME();
        mRCClassDefinitionC baseDefinition = list.find(baseName);
        if (!mRCClassDefinitionC::isClassDefinition(baseDefinition.node()) || path.contains(baseName.toQString()))
            continue;
        mRCClassInstanceC baseInstance = objRCCIBC().append();
        baseInstance.createFromDefinition(baseDefinition, list, path);
    }
    path.removeLast();
}

mRCClassInstancePropertyC mRCClassInstanceC::findProperty(const mzComStringC &name, int caseSensitive)
{
    const bool exact = caseSensitive != 0;
    return findProperty(exact ? name.toQString() : name.toQString().toLower(), exact, 0);
}

mRCClassInstancePropertyC mRCClassInstanceC::findProperty(const QString &name, bool caseSensitive, int depth)
{
    auto read = [caseSensitive](const mzComStringC &text) {
        return caseSensitive ? text.toQString() : text.toQString().toLower();
    };
    mRCClassInstancePropertiesC properties = objRCIPL();
    const int n = properties.count();
    for (int i = 0; i < n; ++i) {
        mRCClassInstancePropertyC property = properties.at(i);
        if (read(property.NAME()) == name)
            return property;
    }
    if (read(NAME()) == name || depth >= maxSearchDepth)
        return mRCClassInstancePropertyC();

    mRCClassInstanceBaseClassesC bases = objRCCIBC();
    const int m = bases.count();
    for (int i = 0; i < m; ++i) {
        mRCClassInstanceC base = bases.at(i);
        mRCClassInstancePropertyC found = base.findProperty(name, caseSensitive, depth + 1);
        if (found.hasNode())
            return found;
    }
    return mRCClassInstancePropertyC();
}

// ---------------------------------------------------------------------------
// mRCClassInstancePropertyListBaseC

mRCClassInstancePropertyC mRCClassInstancePropertyListBaseC::append(const mzComStringC &key)
{
    metaTreePtrT parent = node();
    return mRCClassInstancePropertyC(parent ? S::appendNewNameChild(parent, key.qString()) : nullptr, false);
}

void mRCClassInstancePropertyListBaseC::createFrom(const mRCClassDefinitionArrayDataC &definitions,
                                                   mRCClassDefinitionListC &list)
{
    QStringList path;
    createFromNode(definitions.node(), list, path);
}

void mRCClassInstancePropertyListBaseC::createFrom(const mRCClassDefinitionPropertiesC &definitions,
                                                   mRCClassDefinitionListC &list)
{
    QStringList path;
    createFromNode(definitions.meta().node(), list, path);
}

namespace {

// The element kind of an array value for the kind of its definition.
QString instanceKindOf(const QString &definitionKind)
{
    if (definitionKind == QLatin1String("RCDPD"))
        return QStringLiteral("RCIPD");
    if (definitionKind == QLatin1String("RCDPS"))
        return QStringLiteral("RCIPS");
    if (definitionKind == QLatin1String("RCDPCLASS"))
        return QStringLiteral("RCIPCLASS");
    if (definitionKind == QLatin1String("RCDPA"))
        return QStringLiteral("RCIPA");
    return QString();
}

} // namespace

void mRCClassInstancePropertyListBaseC::createFromNode(metaTreePtrT definitions, mRCClassDefinitionListC &list,
                                                       QStringList &path)
{
    if (!node() || !definitions)
        return;
    // The definitions are walked by node, not by a cached index: reading
    // them adds missing attributes, which changes the tree as it is read.
    // Appended values are counted once, so definitions added meanwhile are
    // left for another instantiation.
    const int n = S::chainLengthFrom(definitions->firstChild);
    metaTreePtrT d = definitions->firstChild;
    for (int i = 0; i < n && d; ++i, d = d->next) {
        const QString kind = S::isName(d) ? S::text(d) : QString();
        mRCClassDefinitionPropertyC definition(d, false);
        if (kind == QLatin1String("RCDPD")) {
            mRCClassInstanceDoublePropertyC value(append(mRCClassInstanceDoublePropertyC::classKey()).node(), false);
            value.NAME(definition.NAME());
            value.setVALUE(mRCClassDefinitionDoublePropertyC(d, false).DEFVALUE());
        } else if (kind == QLatin1String("RCDPS")) {
            mRCClassInstanceStringPropertyC value(append(mRCClassInstanceStringPropertyC::classKey()).node(), false);
            value.NAME(definition.NAME());
            value.setVALUE(mRCClassDefinitionStringPropertyC(d, false).DEFVALUE());
        } else if (kind == QLatin1String("RCDPCLASS")) {
            mRCClassInstanceClassPropertyC value(append(mRCClassInstanceClassPropertyC::classKey()).node(), false);
            value.NAME(definition.NAME());
            const mzComStringC className = mRCClassDefinitionClassPropertyC(d, false).CLNM();
            mRCClassInstanceC instance;
            if (!path.contains(className.toQString()) && list.createInstance(className, instance, path))
                value.objRCCINS().assignContent(instance.node(), false);
        } else if (kind == QLatin1String("RCDPA")) {
            mRCClassInstanceArrayPropertyC value(append(mRCClassInstanceArrayPropertyC::classKey()).node(), false);
            value.NAME(definition.NAME());
            mRCClassDefinitionArrayPropertyC array(d, false);
            const QString elementKind = array.TYPE().toQString();
            value.TYPE(mzComStringC(instanceKindOf(elementKind)));
            if (elementKind == QLatin1String("RCDPCLASS"))
                value.SUBTYPE(array.SUBTYPE());
            value.objRCIPAP().createFromNode(array.objRCDPAP().node(), list, path);
        }
    }
}
