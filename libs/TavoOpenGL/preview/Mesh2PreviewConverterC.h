#pragma once
// The preview renderer: draws a mesh assembly with OpenGL into an off-screen
// frame buffer of the options' size, shaded grey on white, seen from the
// options' view. Model files are not rendered directly; the generator loads
// them into meshes first.

#include "TavoGeomCore/importlib/Mesh2PreviewConverterI.h"

class Mesh2PreviewConverterC : public Mesh2PreviewConverterI
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit Mesh2PreviewConverterC(QObject *parent = nullptr);
    ~Mesh2PreviewConverterC() override;

    bool convertFile(const QString &path, const PRefPtr<PreviewGeneratorOptionsC> &options, QImage &image) override;
    bool convertMesh(const refHandle<FEMeshAssemblyC> &assembly, const PRefPtr<PreviewGeneratorOptionsC> &options,
                     QImage &image) override;

    // The rotation of a named view ("ISOMETRIC", "FRONT", "BACK", "TOP",
    // "BOTTOM", "LEFT", "RIGHT"); the isometric view for other names.
    static matrixC4x4 viewRotation(const QString &view);
};
