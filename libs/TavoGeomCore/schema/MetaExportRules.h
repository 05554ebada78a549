#pragma once
// Two decisions of the assembly export that depend only on what the walk
// found below a node:
//  - the group signature of a sub-assembly: a text identifying it by its
//    content, used as the document NAME when its number text is empty;
//  - whether a dummy part is unused: all its linked entries sit at one
//    place and its placement rule moves nothing.
// The walk collects the inputs from the assembly kernel's items.

#include "math/matrixC4x4.h"

#include <QList>
#include <QString>

// One child of an assembly as the signature sees it: its signature when it
// is an assembly itself, else its number text; and whether its item
// definition carries the naming flag.
struct MetaExportSignaturePartS {
    QString text;
    bool naming = false;
};

class MetaExportRulesC
{
public:
    // The 32-bit string hash of the running text "t1_t2_..._", a blank and
    // the text of the last child with the naming flag (empty when none).
    static QString groupSignature(const QList<MetaExportSignaturePartS> &children);
    // The string hash the signatures are made with. Signatures end up in
    // exported documents, so it is fixed here rather than taken from the
    // (seeded, platform-sized) hash of the Qt version at hand.
    static quint32 stringHash(const QString &text);

    // Steps after the dummy test itself. linked: placements of the linked
    // sub-entries in list order; target: the placement of the item's
    // reference target, or null; placement: the values of the rule's
    // translation, rotation, swivel and tilt expressions, or null without a
    // rule (a value that is not a number counts as non-zero).
    static bool isUnusedDummyPlacement(const QList<matrixC4x4> &linked, const matrixC4x4 *target,
                                       const double *placement);
};
