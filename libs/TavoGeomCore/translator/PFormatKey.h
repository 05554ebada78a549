#pragma once
// Format keys and the records of the conversion graph.
//
// A format is named by its upper-cased name and the medium it comes in
// (0 file, 1 directory, 2 meta tree, 3 a value held by the data node, 4..7
// without a carrier of their own; -1 in a query means any medium).

#include <QList>
#include <QString>
#include <QStringList>

class PFormatKey
{
public:
    PFormatKey() : name(QStringLiteral("")), mediaType(-1) {}
    PFormatKey(const QString &formatName, int mode) : name(formatName.toUpper()), mediaType(mode) {}

    // Names exactly (both are upper case); media types equal or either -1.
    bool operator==(const PFormatKey &other) const
    {
        return name == other.name
               && (mediaType == -1 || other.mediaType == -1 || mediaType == other.mediaType);
    }
    bool operator!=(const PFormatKey &other) const { return !(*this == other); }

    QString name;
    int mediaType;
};

// The first index at or after from whose key equals the key by the rule
// above, else -1. A negative from counts from the end and is clamped at 0.
int indexOfFormatKey(const QList<PFormatKey> &keys, const PFormatKey &key, int from = 0);

// The description of one format node; each field keeps the first non-empty
// value any translator gave it.
struct PFormatDescr {
    QString description;
    QString extension;
    QString toolbarBitmap;
    QString group;
    bool hideInGui = false;
    QStringList versions;
};

// Sets the group of a node whose group was never assigned from the format
// name: IMAGE, MESH, NEUTRAL3D for META3DV1/2, NEUTRAL2D for META2DV1/2.
void defaultGroup(PFormatDescr &node, const QString &formatName);

// One translator's offer to convert the format of a cell's row into that of
// its column. Records are values; the texts and lists are implicitly shared.
// Members are released in reverse order, version lists first.
class PFormatGraphEdge
{
public:
    PFormatGraphEdge() = default;
    PFormatGraphEdge(const PFormatGraphEdge &) = default;
    PFormatGraphEdge &operator=(const PFormatGraphEdge &) = default;
    ~PFormatGraphEdge() = default;

    // Output item's cost + 100, one less for a module whose key has "/64".
    int cost = 0;
    // The output item's option pages as meta-tree text.
    QString options;
    // Key of the module that holds the translator; what the edge runs.
    QString libraryKey;
    // The translator's name within its module.
    QString translatorName;
    bool scanMode = false;
    // The translator can tell whether it accepts a file.
    bool detectMode = false;
    QStringList versions;
    QStringList versionDescriptions;
};
typedef PFormatGraphEdge PFormatEdge;

// All conversions from one node to another, cheapest first after the
// cost computation.
struct PFormatCell {
    QList<PFormatGraphEdge> edges;
    int directCost = 0;
    int pathCost = 0;
};
