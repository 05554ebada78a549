#pragma once
// mzClassObjectCollectionC: a collection of objects over a variant array, as
// the engine factory hands out the objects of a category and the running
// object table its entries.

#include "TavoCore/mzcom/mzComEngine.h"
#include "TavoCore/mzcom/mzComVariant.h"

#include <QVector>

class mzClassObjectCollectionC : public mzComObjectT<mzIComObjectCollection>
{
public:
    // n empty elements.
    explicit mzClassObjectCollectionC(int n = 0);

    // Index outside the collection: nothing happens.
    void setItem(int index, const mzComVariantC &value);
    void append(const mzComVariantC &value);

    unsigned count(int &out) override;
    // The object of the element; 1 outside the collection or for an element
    // that holds no object.
    unsigned item(int index, mzComPtrC &out) override;

private:
    QVector<QVariant> m_items;
};
