#pragma once
// The world box of every visible part placement: the part's own box with
// its eight corners placed by each placement matrix. A rotated placement
// therefore covers the rotated corners, not the rotated geometry.

#include "TavoGeomCore/asskernel/RefAssemblyTreeIterator.h"

#include "math/vectorC3d.h"

class RefAssemblyTreeIteratorCalcBoundingBox : public RefAssemblyTreeOnlyVisibleIterator<int>
{
public:
    explicit RefAssemblyTreeIteratorCalcBoundingBox(AssRefBaseC *root);

    // Walks from the root.
    void run();
    // An empty walk leaves min at 1e300 and max at -1e300.
    void getBox(vectorC3d &min, vectorC3d &max) const;
    bool isEmpty() const { return m_empty; }

protected:
    void FoundRefAssembly(AssRefItemC *node, int value) override { start(node, value); }
    void FoundRefPart(AssRefItemC *node, int value) override;
    void FoundConnectionPoint(AssRefBaseC *node, int value) override { start(node, value); }

private:
    vectorC3d m_min;
    vectorC3d m_max;
    bool m_empty = true;
};
