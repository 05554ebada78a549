#pragma once
// A body read from a model file (a VXM model or an STL file) instead of one
// built from sketches. It contributes a triangle mesh, not a solid, to the
// part's display mesh, and keeps the imported source file compressed so that
// the part can be exported with it.

#include "TavoGeomCore/kernel/History.h"

#include <QByteArray>

class HImportedBody : public History
{
public:
    HImportedBody(const QString &name, Part *part);
    ~HImportedBody() override;

    int featureType() const override { return TypeImportedBody; }
    void invalidate() override;
    // Status -13 when the part mesh has faces already or a body feature came
    // before: an imported body only stands first in a part.
    void rebuild(FeatureBody **runningBody, refHandle<FEMeshPartC> *partMesh) override;

    // The model in VXM form; the mesh is built from it on the first rebuild
    // unless one was set.
    QByteArray vxmData() const { return m_vxmData; }
    void setVxmData(const QByteArray &data) { m_vxmData = data; }
    // The source file in qCompress form, and its file name.
    QByteArray sourceData() const { return m_sourceData; }
    void setSourceData(const QByteArray &data) { m_sourceData = data; }
    QString sourceFileName() const { return m_sourceFileName; }
    void setSourceFileName(const QString &name) { m_sourceFileName = name; }

    // Takes a reference on the mesh read from the model file and marks each
    // of its faces as made by this feature.
    void setMeshPart(FEMeshPartC *mesh);
    FEMeshPartC *meshPart() const { return m_mesh.data(); }

private:
    void attachFaceInfos(FEMeshPartC *mesh);

    QByteArray m_vxmData;
    QByteArray m_sourceData;
    QString m_sourceFileName;
    refHandle<FEMeshPartC> m_mesh;
};

// Parses VXM bytes into the mesh: every triangle of every part lands in it,
// and each end of a part runs the mesh's finishing step. 1 when the whole
// model parsed; the mesh keeps what was added before a failure.
int fillMeshPartFromVxmData(const QByteArray &data, const refHandle<FEMeshPartC> &mesh);
