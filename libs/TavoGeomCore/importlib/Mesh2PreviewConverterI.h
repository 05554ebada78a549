#pragma once
// The renderer of preview images. The system creates it by the class name
// "Mesh2PreviewConverterC" through the QObject factory.

#include "TavoCore/qt/reference.h"
#include "TavoGeomCore/importlib/PreviewGeneratorOptionsC.h"
#include "TavoGeomCore/meshlib/FEMeshAssemblyC.h"

#include <QImage>
#include <QObject>

class Mesh2PreviewConverterI : public QObject
{
public:
    using QObject::QObject;

    // Renders the model file itself; false when it cannot.
    virtual bool convertFile(const QString &path, const PRefPtr<PreviewGeneratorOptionsC> &options,
                             QImage &image) = 0;
    // Renders a loaded assembly; a null image means failure.
    virtual bool convertMesh(const refHandle<FEMeshAssemblyC> &assembly,
                             const PRefPtr<PreviewGeneratorOptionsC> &options, QImage &image) = 0;
};
