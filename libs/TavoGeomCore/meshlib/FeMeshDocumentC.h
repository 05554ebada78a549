#pragma once
// The document part of a mesh part or assembly: the texts and factors that
// the assembly's mesh generator and the model readers attach to it.

#include "TavoCore/qt/reference.h"

#include <QHash>
#include <QString>

class FeMeshDocumentC : public ReferencableObject
{
public:
    FeMeshDocumentC() = default;

    // Texts copied from the assembly item.
    QString documentTexts[5];
    QString documentText6;
    // The VXM part id (key MID).
    QString id;
    // The display name: the VXM part name, the STL solid name.
    QString name;
    // Filled by the assembly's mesh generator ("NB", "NN", "NT", ...).
    QHash<QString, QString> documentAttributes;
    bool itemFlag = false;
    // The VXM key U, or the assembly item's factor.
    double unitFactor = 0.0;
    double unitFactor2 = 0.0;
};
