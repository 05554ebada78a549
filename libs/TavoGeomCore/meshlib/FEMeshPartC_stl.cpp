// The mesh part as receiver and entry point of the STL reader.

#include "TavoGeomCore/importlib/stl.h"
#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include <QBuffer>

#include <climits>

bool FEMeshPartC::ReadStlFile(const QString &path, unsigned solidIndex)
{
    PRefPtr<StlReaderSettingsC> settings(new StlReaderSettingsC);
    const int result = readStlFile(path, this, int(qMin<unsigned>(solidIndex, INT_MAX)), settings);
    lastReadStatus = result;
    if (result != StlReadOk) {
        clear();
        return false;
    }
    return true;
}

bool FEMeshPartC::ReadStlData(const QByteArray &bytes, unsigned solidIndex)
{
    PRefPtr<StlReaderSettingsC> settings(new StlReaderSettingsC);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const int result = readStlDevice(&buffer, this, int(qMin<unsigned>(solidIndex, INT_MAX)), settings);
    if (result != StlReadOk) {
        clear();
        return false;
    }
    return true;
}

void FEMeshPartC::setSolidName(int, const QString &solidName)
{
    name = solidName;
}

bool FEMeshPartC::finish()
{
    return correctFaceNormals();
}
