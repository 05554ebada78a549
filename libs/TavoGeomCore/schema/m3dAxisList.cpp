#include "TavoGeomCore/schema/m3dAxisList.h"

void m3dAxisListC::appendAll(const m3dAxisListC &other)
{
    // Counted first: appending a list to itself copies it once.
    const int n = other.count();
    for (int i = 0; i < n; ++i)
        m_records.push_back(other.m_records[std::size_t(i)]);
}
