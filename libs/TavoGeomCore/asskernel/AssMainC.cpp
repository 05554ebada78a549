#include "TavoGeomCore/asskernel/AssMainC.h"

#include "TavoGeomCore/asskernel/AssPoolC.h"

#include "TavoCore/mzcom/mzComResolver.h"
#include "TavoCore/qt/PConfig.h"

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
