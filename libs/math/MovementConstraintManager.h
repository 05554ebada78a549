#pragma once
// Keeps, per movable object (named by a text key), the geometry picked on it,
// folds the picks into one movement constraint and applies that constraint to
// requested motions. Used from the GUI thread only.

#include "math/GeometrySelect.h"
#include "math/MovementConstraint.h"

#include <QHash>
#include <QList>
#include <QString>

class MovementConstraintManager
{
public:
    // Allowance masks: any pick, no pick; other masks admit plane picks with
    // bit PlaneAllowed and vertex picks with bit VertexAllowed.
    enum { AnyAllowed = 15, NoneAllowed = 1, PlaneAllowed = 2, VertexAllowed = 4 };

    MovementConstraintManager() = default;
    virtual ~MovementConstraintManager() = default;

    // The key's allowance mask; AnyAllowed for an unknown key.
    virtual int allowedSelections(const QString &key) const;
    // NoneAllowed for every key with exactly 3 picks, AnyAllowed otherwise.
    virtual void updateAllowedSelections();

    // Appends a pick to the key's list. With check set, a pick the key's mask
    // does not admit is refused (false).
    bool addSelection(const QString &key, GeometrySelectHandle pick, bool check);
    // Removes and returns the key's newest pick; null when it has none.
    GeometrySelectHandle takeLastSelection(const QString &key);
    // Forgets the key and releases its picks.
    void removeKey(const QString &key);
    // The key's picks, oldest first.
    QList<GeometrySelectHandle> selections(const QString &key) const;

    // Folds the constraints of at most maxCount picks of the key, in order.
    // False when a pick changed nothing (the fold reached so far is in out
    // then); true otherwise, also for a key without picks (out null).
    bool computeConstraint(const QString &key, MovementConstraintHandle &out, int maxCount) const;
    // The constraint that first and second leave together; first and second
    // themselves come back as the same objects when the other adds nothing,
    // and null means the pair cannot be combined.
    static MovementConstraintHandle combine(const MovementConstraintHandle &first,
                                            const MovementConstraintHandle &second);

    // The key's constraint applied to a request; the request unchanged when the
    // key has no usable constraint.
    vectorC3d constrainTranslation(const QString &key, const vectorC3d &t) const;
    // Returns the allowed axis; angle and centre are updated in place.
    vectorC3d constrainRotation(const QString &key, const vectorC3d &axis, double &angle, vectorC3d &centre) const;

    // Two frames of three points - an origin, a point along the primary and a
    // point along the secondary direction - that align the parts of the two
    // constraints by matching their geometry. False, with the outputs left
    // alone, when either constraint is null or leaves all freedom.
    static bool alignmentFrames(const MovementConstraintHandle &first, const MovementConstraintHandle &second,
                                vectorC3d &a0, vectorC3d &a1, vectorC3d &a2, vectorC3d &b0, vectorC3d &b1,
                                vectorC3d &b2);

private:
    // Usable constraint for the key, or null.
    MovementConstraintHandle effectiveConstraint(const QString &key) const;

    QHash<QString, QList<GeometrySelectHandle>> m_selections;
    QHash<QString, int> m_allowance;
};
