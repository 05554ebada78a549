#pragma once
// Receiver of a parsed VXM model. The parser reports, per part block:
// beginPart; triangles, labels and attributes as their keys come; at the
// block's end the thread lines, name, identifier, unit factor, colour and
// (when the block did not fail) the feature edges; endPart. Instances are
// reported as the parser meets them, possibly before the part they name.

#include "TavoCore/qt/PColor.h"
#include "math/matrixC4x4.h"
#include "math/vectorC3d.h"

#include <QHash>
#include <QList>
#include <QString>

class VXMParserObserverI
{
public:
    virtual ~VXMParserObserverI() = default;

    virtual void beginPart() = 0;
    virtual void endPart() = 0;
    // Corners in file order; color is null for a triangle without one.
    virtual void addTriangle(const vectorC3d &a, const vectorC3d &b, const vectorC3d &c, const PColor *color) = 0;
    virtual void setName(const QString &name) = 0;
    virtual void setId(const QString &id) = 0;
    virtual void setColor(const PColor &color) = 0;
    // The placement's z axis runs along the thread from its start point (the
    // translation); the parser passes a start offset of 0 and an end offset
    // equal to the length.
    virtual void addThreadLine(const matrixC4x4 &placement, double length, double diameter, double diameter2,
                               bool kindFlag, double startOffset, double endOffset, double pitch, double radius1,
                               double radius2) = 0;
    // Texts by language key ("default" when none is known).
    virtual void addLabels(const vectorC3d &position, const QList<vectorC3d> &points,
                           const QHash<QString, QString> &firstTexts,
                           const QHash<QString, QString> &secondTexts) = 0;
    virtual void addAttribute(const QString &name, const QString &value) = 0;
    // Pairs of indices into points, each pair one feature edge.
    virtual void setFeatureEdges(const QList<int> &indices, const QList<vectorC3d> &points) = 0;
    // The part number counts the part blocks from 0; it is passed as the file
    // gives it, unchecked.
    virtual void addInstance(int partNumber, const matrixC4x4 &placement, const matrixC4x4 &explodedPlacement) = 0;
    virtual void setUnitFactor(double factor) = 0;
};

// A receiver that ignores every report; receivers that want only some of
// them derive from it.
class VXMParserIgnoringObserverC : public VXMParserObserverI
{
public:
    void beginPart() override {}
    void endPart() override {}
    void addTriangle(const vectorC3d &, const vectorC3d &, const vectorC3d &, const PColor *) override {}
    void setName(const QString &) override {}
    void setId(const QString &) override {}
    void setColor(const PColor &) override {}
    void addThreadLine(const matrixC4x4 &, double, double, double, bool, double, double, double, double,
                       double) override
    {
    }
    void addLabels(const vectorC3d &, const QList<vectorC3d> &, const QHash<QString, QString> &,
                   const QHash<QString, QString> &) override
    {
    }
    void addAttribute(const QString &, const QString &) override {}
    void setFeatureEdges(const QList<int> &, const QList<vectorC3d> &) override {}
    void addInstance(int, const matrixC4x4 &, const matrixC4x4 &) override {}
    void setUnitFactor(double) override {}
};

// Counts triangles per part and the parts that instances place; everything
// else is ignored.
class VXMParserCountObserverC : public VXMParserIgnoringObserverC
{
public:
    void beginPart() override { partTriangleCounts.append(0); }
    void addTriangle(const vectorC3d &, const vectorC3d &, const vectorC3d &, const PColor *) override
    {
        if (!partTriangleCounts.isEmpty())
            ++partTriangleCounts.last();
    }
    void addInstance(int partNumber, const matrixC4x4 &, const matrixC4x4 &) override
    {
        instancePartNumbers.append(partNumber);
    }

    // The triangle count of each instance's part, in instance order. Taken
    // after the parse, so that an instance written before its part counts
    // too; a part number that names no part counts 0.
    QList<int> instanceTriangleCounts() const;
    // The sum of instanceTriangleCounts().
    qint64 placedTriangleCount() const;

    QList<int> partTriangleCounts;
    QList<int> instancePartNumbers;
};
