#pragma once
// The placed connection points of a reference: one per connection point of
// its definition, in the definition's order. A point is a node of the
// reference tree and lists the references inserted at it, so that the walks
// go from a reference through its points to the parts attached there.

#include "TavoGeomCore/asskernel/AssRefItemC.h"

#include "TavoCore/qt/PColor.h"

#include <QList>

class AssConnectionPointC;

class AssRefConnectionPointC : public AssRefBaseC
{
public:
    AssRefConnectionPointC(AssRefItemC *owner, AssConnectionPointC *definition);
    ~AssRefConnectionPointC() override;

    int getKind() const override { return KindConnectionPoint; }

    // What this point is (its name); not owned.
    AssConnectionPointC *definition() const { return m_definition; }
    // The reference that owns the point.
    AssRefItemC *owner() const { return m_owner; }

    // The references inserted here, in insertion order; not owned.
    const QList<AssRefItemC *> &insertedReferences() const { return m_inserted; }
    void appendInsertedReference(AssRefItemC *reference) { m_inserted.append(reference); }
    void removeInsertedReference(AssRefItemC *reference) { m_inserted.removeAll(reference); }

    // The visible walks enter the point only while it is active.
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    const PColor &colour() const { return m_colour; }
    void setColour(const PColor &colour) { m_colour = colour; }
    bool marker() const { return m_marker; }
    void setMarker(bool marker) { m_marker = marker; }

private:
    AssConnectionPointC *m_definition;
    AssRefItemC *m_owner;
    QList<AssRefItemC *> m_inserted;
    bool m_active = true;
    int m_index = -1;
    PColor m_colour = PColor(0.0f, 0.0f, 0.0f, 0.0f);
    bool m_marker = false;
};
