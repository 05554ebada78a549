#include "TavoGeomCore/importlib/VXMParserObserverI.h"

QList<int> VXMParserCountObserverC::instanceTriangleCounts() const
{
    QList<int> counts;
    counts.reserve(instancePartNumbers.size());
    for (int part : instancePartNumbers)
        counts.append(part >= 0 && part < partTriangleCounts.size() ? partTriangleCounts.at(part) : 0);
    return counts;
}

qint64 VXMParserCountObserverC::placedTriangleCount() const
{
    qint64 sum = 0;
    for (int count : instanceTriangleCounts())
        sum += count;
    return sum;
}
