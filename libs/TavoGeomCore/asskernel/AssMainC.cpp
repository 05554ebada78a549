#include "TavoGeomCore/asskernel/AssMainC.h"

#include "TavoGeomCore/asskernel/AssPoolC.h"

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
};

AssMainC::AssMainC(const QString &language, QObject *parent)
    : QObject(parent), d(new AssMainCPrivate(this, language))
{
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
