#pragma once
// Placed references: one use of a definition at one place of the assembly
// tree. What all uses of a definition share lives in its pool item, which
// a reference attaches to and counts.

#include "TavoCore/qt/PColor.h"
#include "math/matrixC4x4.h"

#include <QList>
#include <QString>

#include <memory>

class AssItemC;
class AssMainC;
class AssMainCommunicationI;
class AssPoolItemC;
class AssPoolItemVarTabBaseC;
class AssRuleC;
class AssRefConnectionPointC;
class AssRefToolBodyC;
class mRCClassInstanceListC;

// Every node of the reference tree.
class AssRefBaseC
{
public:
    // Node kinds.
    enum Kind { KindPart = 0, KindAssembly = 1, KindConnectionPoint = 2, KindToolBody = 3 };

    AssRefBaseC() = default;
    virtual ~AssRefBaseC();

    AssRefBaseC(const AssRefBaseC &) = delete;
    AssRefBaseC &operator=(const AssRefBaseC &) = delete;

    virtual int getKind() const = 0;

    bool isValid() const { return m_valid; }
    void setValid(bool valid) { m_valid = valid; }
    bool isPending() const { return m_pending; }
    void setPending(bool pending) { m_pending = pending; }

private:
    bool m_valid = true;
    bool m_pending = false;
};

class AssRefItemC : public AssRefBaseC
{
public:
    AssRefItemC(AssItemC *definition, AssRuleC *rule, AssRefConnectionPointC *attachPoint, AssRefItemC *parent,
                AssMainC *main);
    ~AssRefItemC() override;

    // Fills the placements from the parent's matrix; false when the
    // reference cannot be placed.
    virtual bool computePlacements(const matrixC4x4 &parentMatrix, bool &placed) = 0;
    virtual bool recalculate(AssMainC *, AssMainCommunicationI *) { return false; }
    virtual bool refresh(AssMainC *, AssMainCommunicationI *) { return false; }
    virtual void updatePreviews() {}

    AssItemC *definition() const { return m_definition; }
    AssRuleC *rule() const { return m_rule; }
    AssRefConnectionPointC *attachPoint() const { return m_attachPoint; }
    AssRefItemC *parent() const { return m_parent; }
    AssMainC *main() const { return m_main; }
    AssPoolItemC *poolItem() const { return m_poolItem; }
    // A process-unique id; the first reference gets 10000000.
    int refId() const { return m_refId; }
    int errorState() const { return m_errorState; }
    void setErrorState(int state) { m_errorState = state; }

    // The child references of the assembly-like kinds; none for parts.
    virtual int childCount() const { return 0; }
    virtual AssRefItemC *childAt(int) const { return nullptr; }

    // Placements, one per instance; out-of-range indexes read nothing and
    // write nothing.
    int placementCount() const { return int(m_placements.size()); }
    void getPlacement(matrixC4x4 &out, int index, bool current) const;
    void getSavedPlacement(matrixC4x4 &out, int index) const;
    void setPlacement(const matrixC4x4 &matrix, int index);
    void setSavedPlacement(const matrixC4x4 &matrix, int index);
    // Drops entries from the end of both lists or appends identities; a
    // negative count empties them.
    void setPlacementCount(int count);
    const QList<matrixC4x4> &getPlacementList(bool current) const;
    bool useSavedPlacements() const { return m_useSavedPlacements; }
    void setUseSavedPlacements(bool use) { m_useSavedPlacements = use; }
    const matrixC4x4 &ownMatrix() const { return m_ownMatrix; }

    // The tool bodies of the reference, owned by it.
    int toolBodyCount() const { return int(m_toolBodies.size()); }
    AssRefToolBodyC *toolBodyAt(int index) const { return m_toolBodies.at(index); }
    void appendToolBody(AssRefToolBodyC *toolBody) { m_toolBodies.append(toolBody); }
    // The tool body of another reference that inserted this one, or null.
    AssRefToolBodyC *link() const { return m_link; }
    void setLink(AssRefToolBodyC *toolBody) { m_link = toolBody; }

    // The own colour replaces the definition's.
    void setColor(const PColor &colour);
    PColor getColor() const;
    bool hasOwnColor() const { return m_ownColour; }

    // The placed connection points, one per connection point of the
    // definition, owned by the reference.
    int connectionPointCount() const { return int(m_connectionPoints.size()); }
    AssRefConnectionPointC *connectionPointAt(int index) const { return m_connectionPoints.at(index); }
    const QList<AssRefConnectionPointC *> &connectionPoints() const { return m_connectionPoints; }
    // The point whose definition has the name, or null.
    AssRefConnectionPointC *findConnectionPoint(const QString &name) const;
    // Called by the point this reference is attached at when it dies.
    void detachFromPoint() { m_attachPoint = nullptr; }

    // The class instances of the reference (an "RCCINSLST" list), null
    // when it has none.
    mRCClassInstanceListC *classInstances() const { return m_classInstances.get(); }
    void setClassInstances(std::unique_ptr<mRCClassInstanceListC> instances);

    // The variable table of the pool item; null without one.
    AssPoolItemVarTabBaseC *getVarTable() const;

    // A formula of the reference's placement as a number, in the variables
    // of the level it is placed in: the parent of the reference it is
    // attached to, else its own parent. A text that is no valid formula
    // gives 0. Only plain numbers are formulas here until the part
    // variables can be parsed.
    virtual double evaluateInParentScope(const QString &text) const;

    // The table's NN header text of the pool item.
    QString getNN(bool translate) const;
    // The table's NT text of the pool item; empty while it has no table.
    QString getNT(bool translate) const;

    static int nextReferenceId();

    // Deletes the reference with every reference below it.
    static void deleteTree(AssRefItemC *reference);

protected:
    // Attaches the pool item, counting this reference as one of its users.
    void attachPoolItem(AssPoolItemC *item);

private:
    AssItemC *m_definition;
    AssRuleC *m_rule;
    AssRefConnectionPointC *m_attachPoint;
    AssRefItemC *m_parent;
    AssMainC *m_main;
    matrixC4x4 m_ownMatrix;
    QList<matrixC4x4> m_placements;
    QList<matrixC4x4> m_savedPlacements;
    bool m_useSavedPlacements = false;
    int m_refId;
    int m_errorState = 0;
    AssPoolItemC *m_poolItem = nullptr;
    QList<AssRefToolBodyC *> m_toolBodies;
    AssRefToolBodyC *m_link = nullptr;
    QList<AssRefConnectionPointC *> m_connectionPoints;
    std::unique_ptr<mRCClassInstanceListC> m_classInstances;
    PColor m_colour;
    bool m_ownColour = false;
};

// The assembly-like references: they hold their child references, which
// take themselves off the list when they die.
class AssRefItemBaseAssemblyC : public AssRefItemC
{
public:
    using AssRefItemC::AssRefItemC;
    ~AssRefItemBaseAssemblyC() override;

    int getKind() const override { return KindAssembly; }

    int childCount() const override { return int(m_children.size()); }
    AssRefItemC *childAt(int index) const override { return m_children.at(index); }
    const QList<AssRefItemC *> &children() const { return m_children; }
    void appendChild(AssRefItemC *child);
    void removeChild(AssRefItemC *child) { m_children.removeAll(child); }
    AssRefItemC *takeLastChild() { return m_children.takeLast(); }

private:
    QList<AssRefItemC *> m_children;
};
