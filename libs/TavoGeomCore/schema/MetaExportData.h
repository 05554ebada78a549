#pragma once
// The record that the assembly export's walk hands to every node callback.
// A callback that descends gives the child visit a copy; the error record is
// shared between all copies, so the entry operation sees a failure reported
// anywhere below it.

#include "TavoGeomCore/schema/MetaExportClassValues.h"

#include "TavoCore/qt/reference.h"
#include "math/matrixC4x4.h"

#include <QList>
#include <QString>

class AssMainC;
class m3dDocumentC;

// The shared error record of one export run.
class MetaExportErrorC : public PRefObject
{
public:
    bool failed = false;
    QString message;
};

class MetaExportDataC
{
public:
    enum NodeKind { RootNode = 0, MemberNode = 1, ToolDocumentNode = 2 };

    MetaExportDataC();
    MetaExportDataC(void *reserved, void *partDocument, m3dDocumentC *assemblyDocument,
                    m3dDocumentC *toolDocumentOwner, const PRefPtr<MetaExportErrorC> &error, int nodeKind,
                    int assemblyTable, AssMainC *mainObject, int depth, int singlePartTexts,
                    const matrixC4x4 &matrix1, const matrixC4x4 &matrix2, const matrixC4x4 &matrix3,
                    bool firstPartDone, const MetaExportMassPropertiesS &mass, const QList<int> &memberPath);
    MetaExportDataC(const MetaExportDataC &other) = default;
    MetaExportDataC &operator=(const MetaExportDataC &other) = default;

    // Marks the shared error record failed with the message; nothing
    // without a record.
    void setError(const QString &message);

    void *reserved = nullptr;
    void *partDocument = nullptr;
    m3dDocumentC *assemblyDocument = nullptr;
    m3dDocumentC *toolDocumentOwner = nullptr;
    PRefPtr<MetaExportErrorC> error;
    int nodeKind = RootNode;
    int assemblyTable = 0;
    AssMainC *mainObject = nullptr;
    int depth = 0;
    // Set for the part of a one-part assembly of an assembly table that is
    // described with the assembly's texts.
    int singlePartTexts = 0;
    matrixC4x4 matrix1, matrix2, matrix3;
    bool firstPartDone = false;
    MetaExportMassPropertiesS mass;
    // 1-based member indices from the root (entry 1) down to this node.
    QList<int> memberPath;
};
