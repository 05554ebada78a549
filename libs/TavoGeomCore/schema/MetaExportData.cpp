#include "TavoGeomCore/schema/MetaExportData.h"

MetaExportDataC::MetaExportDataC() = default;

MetaExportDataC::MetaExportDataC(void *reserved, void *partDocument, m3dDocumentC *assemblyDocument,
                                 m3dDocumentC *toolDocumentOwner, const PRefPtr<MetaExportErrorC> &error,
                                 int nodeKind, int assemblyTable, AssMainC *mainObject, int depth, int singlePartTexts,
                                 const matrixC4x4 &matrix1, const matrixC4x4 &matrix2, const matrixC4x4 &matrix3,
                                 bool firstPartDone, const MetaExportMassPropertiesS &mass,
                                 const QList<int> &memberPath)
    : reserved(reserved), partDocument(partDocument), assemblyDocument(assemblyDocument),
      toolDocumentOwner(toolDocumentOwner), error(error), nodeKind(nodeKind), assemblyTable(assemblyTable),
      mainObject(mainObject), depth(depth), singlePartTexts(singlePartTexts), matrix1(matrix1), matrix2(matrix2),
      matrix3(matrix3), firstPartDone(firstPartDone), mass(mass), memberPath(memberPath)
{
}

void MetaExportDataC::setError(const QString &message)
{
    if (!error)
        return;
    error->failed = true;
    error->message = message;
}
