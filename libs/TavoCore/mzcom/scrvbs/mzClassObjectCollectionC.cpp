#include "TavoCore/mzcom/scrvbs/mzClassObjectCollectionC.h"

mzClassObjectCollectionC::mzClassObjectCollectionC(int n) : m_items(qMax(n, 0)) {}

void mzClassObjectCollectionC::setItem(int index, const mzComVariantC &value)
{
    if (index >= 0 && index < m_items.size())
        m_items[index] = value.constQVariant();
}

void mzClassObjectCollectionC::append(const mzComVariantC &value)
{
    m_items.append(value.constQVariant());
}

unsigned mzClassObjectCollectionC::count(int &out)
{
    out = int(m_items.size());
    return 0;
}

unsigned mzClassObjectCollectionC::item(int index, mzComPtrC &out)
{
    if (index < 0 || index >= m_items.size())
        return 1;
    out.clear();
    return mzComVariantC(m_items.at(index)).get(out);
}
