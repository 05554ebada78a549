#include "TavoGeomCore/asskernel/AssMainC.h"

#include "TavoGeomCore/asskernel/AssPoolC.h"
#include "TavoGeomCore/asskernel/AssPoolItemC.h"
#include "TavoGeomCore/asskernel/MetaExportTreeItemIterator.h"
#include "TavoGeomCore/asskernel/RefAssemblyTreeIteratorCalcBoundingBox.h"
#include "TavoGeomCore/indextree/IndexTreeC.h"
#include "TavoGeomCore/schema/m3dAsm.h"
#include "TavoGeomCore/schema/m3dPart.h"
#include "TavoGeomCore/tavotab/TavoTab.h"

#include "TavoCore/mzcom/mzComResolver.h"
#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/PMessage.h"

class AssMainCPrivate
{
public:
    explicit AssMainCPrivate(AssMainC *owner, const QString &language)
        : pool(owner), language(language), defaultColor(0.69f, 0.69f, 0.69f, 0.0f)
    {
    }

    AssPoolC pool;
    QString language;
    PColor defaultColor;
    int currentViewIndex = 0;
    bool exportSubAssemblyStructure = false;
    bool removeUnusedDummyParts = false;
    bool removeEmptySubAssemblies = false;
    AssRefItemC *rootReference = nullptr;
    PRefPtr<TavoTab> assemblyTable;
    bool trace = false;
    bool mates = true;
    bool singlePartTexts = false;
    QStringList exportLanguages;
    PRefPtr<IndexTreeC> classSystemSource;
    PRefPtr<PRefObject> classificationFilter;
};

AssMainC::AssMainC(const QString &language, QObject *parent)
    : QObject(parent), d(new AssMainCPrivate(this, language))
{
    readExportSettings(mzComResolve(mzComStringC("$TESSARO_SETUP/ordomain.cfg")).toQString());
}

AssMainC::~AssMainC()
{
    d->pool.clearAll();
    delete d;
}

AssPoolC *AssMainC::pool() const
{
    return &d->pool;
}

const QString &AssMainC::language() const
{
    return d->language;
}

void AssMainC::getDefaultColor(PColor &colour) const
{
    colour = d->defaultColor;
}

PColor AssMainC::defaultColor() const
{
    return d->defaultColor;
}

void AssMainC::setDefaultColor(const PColor &colour)
{
    d->defaultColor = colour;
}

int AssMainC::getCurrentViewIndex() const
{
    return d->currentViewIndex;
}

void AssMainC::setCurrentViewIndex(int index)
{
    d->currentViewIndex = index;
}

bool AssMainC::exportSubAssemblyStructure() const
{
    return d->exportSubAssemblyStructure;
}

void AssMainC::setExportSubAssemblyStructure(bool on)
{
    d->exportSubAssemblyStructure = on;
}

bool AssMainC::removeUnusedDummyParts() const
{
    return d->removeUnusedDummyParts;
}

void AssMainC::setRemoveUnusedDummyParts(bool on)
{
    d->removeUnusedDummyParts = on;
}

bool AssMainC::removeEmptySubAssemblies() const
{
    return d->removeEmptySubAssemblies;
}

void AssMainC::setRemoveEmptySubAssemblies(bool on)
{
    d->removeEmptySubAssemblies = on;
}

void AssMainC::readExportSettings(const QString &fileName)
{
    PRefPtr<PConfig> config = PConfig::create(false);
    config->setFlushOnDelete(false);
    const bool loaded = config->load(fileName) == 1;
    const auto setting = [&](const char *key) {
        if (!loaded)
            return false;
        PRefPtr<PConfigItem> item = config->getItem(QLatin1String(key), QStringLiteral("COMMON"));
        return item && item->value()->toBool();
    };
    d->exportSubAssemblyStructure = setting("ExportSubAssemblyStructure");
    d->removeUnusedDummyParts = setting("RemoveUnusedDummyParts");
    d->removeEmptySubAssemblies = setting("RemoveEmptySubAssemblies");
}

AssRefItemC *AssMainC::rootReference() const
{
    return d->rootReference;
}

void AssMainC::setRootReference(AssRefItemC *reference)
{
    d->rootReference = reference;
}

PRefPtr<TavoTab> AssMainC::assemblyTable() const
{
    return d->assemblyTable;
}

void AssMainC::setAssemblyTable(const PRefPtr<TavoTab> &table)
{
    d->assemblyTable = table;
}

bool AssMainC::isAssemblyTableLoaded() const
{
    return bool(d->assemblyTable);
}

PRefPtr<TavoTab> AssMainC::getRootTable() const
{
    if (d->assemblyTable)
        return d->assemblyTable;
    const AssPoolItemC *item = d->rootReference ? d->rootReference->poolItem() : nullptr;
    return item ? item->table() : PRefPtr<TavoTab>();
}

bool AssMainC::hasRootTable() const
{
    if (d->assemblyTable)
        return true;
    const AssPoolItemC *item = d->rootReference ? d->rootReference->poolItem() : nullptr;
    return item && item->isTableLoaded();
}

bool AssMainC::traceEnabled() const
{
    return d->trace;
}

void AssMainC::setTraceEnabled(bool on)
{
    d->trace = on;
}

void AssMainC::traceOutput(const QString &text) const
{
    if (d->trace)
        showError(text);
}

bool AssMainC::useAssemblyTableForSinglePartAssembly() const
{
    return d->singlePartTexts;
}

void AssMainC::setUseAssemblyTableForSinglePartAssembly(bool on)
{
    d->singlePartTexts = on;
}

bool AssMainC::exportMates() const
{
    return d->mates;
}

void AssMainC::setExportMates(bool on)
{
    d->mates = on;
}

QStringList AssMainC::exportLanguages() const
{
    return d->exportLanguages;
}

void AssMainC::setExportLanguages(const QStringList &languages)
{
    d->exportLanguages = languages;
}

PRefPtr<IndexTreeC> AssMainC::classSystemSource() const
{
    return d->classSystemSource;
}

void AssMainC::setClassSystemSource(const PRefPtr<IndexTreeC> &source)
{
    d->classSystemSource = source;
}

PRefPtr<PRefObject> AssMainC::classificationFilter() const
{
    return d->classificationFilter;
}

void AssMainC::setClassificationFilter(const PRefPtr<PRefObject> &filter)
{
    d->classificationFilter = filter;
}

bool AssMainC::getBoundingBox(vectorC3d &min, vectorC3d &max) const
{
    RefAssemblyTreeIteratorCalcBoundingBox walker(d->rootReference);
    walker.run();
    walker.getBox(min, max);
    return !walker.isEmpty();
}

metaTreePtrT AssMainC::exportMeta(const QHash<QString, QString> &options)
{
    AssRefItemC *root = d->rootReference;
    if (!root)
        return nullptr;
    MetaExportTreeItemIterator exporter(root, this, options);
    exporter.setClassSystemSource(d->classSystemSource);
    exporter.setClassificationFilter(d->classificationFilter);
    exporter.loadCalculatedClassValues();
    exporter.exportTree();
    metaTreePtrT tree = exporter.takeResult();
    if (!tree)
        return nullptr;
    // A document without a single part (everything hidden, dummies only)
    // is no export.
    const bool empty = metaTreeStore::nameEquals(tree, m3dAsmC::classKey().qString())
            ? m3dAsmC(tree, false).collectPartNodes().isEmpty()
            : m3dPartC(tree, false).collectPartNodes().isEmpty();
    if (empty) {
        metaTreeStore::freeNode(tree);
        return nullptr;
    }
    return tree;
}
