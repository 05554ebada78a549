#include "zApp/migrate/zlayout.h"
#include "zApp/migrate/zsizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A grid cell with given minimum sizes.
class CellSizer : public zGridSizer
{
public:
    CellSizer(const zPoint &cell, const zSize &span, const zSize &min, zSizer *parent)
        : zGridSizer(cell, span, parent), min(min)
    {
    }
    void getSizeHints(zSizerHints &out) override
    {
        out.reset();
        out.minSize = out.prefSize = min;
    }
    zSize min;
};

// A root sizer that owns its children; the layout under test runs on them.
struct Tree {
    Tree() : root(zRefAcquire(new zSizer(0, 0, 0, 0))) {}
    ~Tree() { zRefDrop(root); }
    zTDList<zSizer> *children() const { return root->childList(); }
    int count() const { return int(root->getChildCount()); }
    zSizer *root;
};

} // namespace

TEST(zNormalLayout, PlacesChildrenByGravity)
{
    struct Child {
        int gravity;
        zSize pref;
        zRect expected;
    };
    struct Case {
        const char *what;
        zRect area;
        std::vector<Child> children;
        zRect areaAfter;
    };
    const Case cases[] = {
        {"left, top, middle",
         zRect(0, 0, 200, 100),
         {{0, zSize(50, 20), zRect(0, 0, 50, 20)},
          {2, zSize(0, 30), zRect(50, 0, 200, 30)},
          {5, zSize(0, 0), zRect(50, 30, 200, 100)}},
         zRect(0, 0, 200, 100)},
        {"right alone shrinks the area", zRect(0, 0, 200, 100), {{1, zSize(40, 0), zRect(160, 0, 200, 100)}},
         zRect(0, 0, 40, 0)},
        {"center", zRect(0, 0, 100, 50), {{4, zSize(20, 10), zRect(40, 20, 60, 30)}}, zRect(0, 0, 100, 50)},
        {"bottom then left then top",
         zRect(10, 10, 110, 90),
         {{3, zSize(0, 15), zRect(10, 75, 110, 90)},
          {0, zSize(30, 0), zRect(10, 10, 40, 75)},
          {2, zSize(25, 5), zRect(40, 10, 65, 15)}},
         zRect(10, 10, 40, 30)},
        {"too much for the area", zRect(0, 0, 50, 50),
         {{0, zSize(40, 0), zRect(0, 0, 40, 50)}, {0, zSize(40, 0), zRect(40, 0, 80, 50)}}, zRect(0, 0, 80, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        std::vector<zSizer *> kids;
        for (const Child &k : c.children)
            kids.push_back(new zGravSizer(k.gravity, k.pref, tree.root));
        zRect area = c.area;
        zNormalLayout().layout(area, tree.children(), tree.count());
        for (size_t i = 0; i < kids.size(); ++i)
            EXPECT_EQ(kids[i]->rect(), c.children[i].expected) << "child " << i;
        EXPECT_EQ(area, c.areaAfter);
    }
}

TEST(zNormalLayout, AbsoluteAndExpandChildrenKeepTheirPlace)
{
    Tree tree;
    zSizer *abs = new zSizer(7, 8, 20, 10, tree.root);
    zSizer *unsized = new zSizer(zPoint(3, 4), zSize(zUnsetCoord, 5), tree.root);
    zExpandSizer *expand = new zExpandSizer(0x20, tree.root);
    expand->setPosition(zPoint(60, 5));
    expand->setSize(zSize(30, 30));
    zRect area(0, 0, 100, 50);
    zNormalLayout().layout(area, tree.children(), tree.count());
    EXPECT_EQ(abs->rect(), zRect(7, 8, 27, 18));
    EXPECT_EQ(unsized->rect(), zRect(3, 4, 100, 9)); // an unset width reaches the right edge
    EXPECT_EQ(expand->rect(), zRect(60, 5, 90, 35));
}

TEST(zNormalLayout, SizeHintsStackAndMerge)
{
    Tree tree;
    new zGravSizer(0, zSize(50, 20), tree.root);
    new zGravSizer(2, zSize(30, 10), tree.root);
    new zSizer(100, 5, 20, 10, tree.root);
    new zSizer(tree.root); // no geometry yet: contributes nothing
    new zSizer(zPoint(zUnsetCoord, 0), zSize(500, 5), tree.root); // only its height counts
    zSizerHints out;
    zNormalLayout().calcSizeHints(out, tree.children(), tree.count());
    EXPECT_EQ(out.minSize, zSize(50, 30));
    EXPECT_EQ(out.prefSize, zSize(120, 30)); // widened to the absolute child
    EXPECT_EQ(out.maxSize, zSize(120, 30));

    // Centred children merge and add to the docked ones; a filling child
    // without limit lifts the limit.
    Tree side;
    new zGravSizer(2, zSize(40, 10), side.root);
    new zGravSizer(4, zSize(20, 30), side.root);
    new zGrowToFitSizer(5, 0, 0, side.root);
    zSizerHints s;
    zNormalLayout().calcSizeHints(s, side.children(), side.count());
    EXPECT_EQ(s.prefSize, zSize(60, 40));
    EXPECT_EQ(s.minSize, zSize(60, 40));
    EXPECT_EQ(s.maxSize, zSize(0, 0));

    zSizerHints none;
    zNormalLayout().calcSizeHints(none, nullptr, 0);
    EXPECT_EQ(none.maxSize, zSize(0, 0));
}

TEST(zNormalLayout, SizerUsesTheSharedLayoutUnlessGivenOne)
{
    zSizer *s = zRefAcquire(new zSizer(0, 0, 100, 100));
    auto *left = new zGravSizer(0, 30, s);
    s->update(nullptr);
    EXPECT_EQ(left->rect(), zRect(0, 0, 30, 100));

    auto *grid = new zGridLayout(0);
    s->setLayout(grid);
    EXPECT_EQ(grid->refCount, 1);
    auto *cell = new CellSizer(zPoint(0, 0), zSize(1, 1), zSize(12, 13), s);
    s->update(nullptr);
    EXPECT_EQ(cell->rect(), zRect(0, 0, 12, 13));
    EXPECT_EQ(left->rect(), zRect(0, 0, 30, 100)); // not a grid child: left alone
    zRefDrop(s);
}

TEST(zGridLayout, RedistributeTable)
{
    struct Case {
        QVector<int> entries;
        int start, n, total;
        QVector<int> expected;
    };
    const Case cases[] = {
        {{1, 1, 1}, 0, 3, 10, {4, 3, 3}},
        {{0, 0, 0}, 0, 3, 10, {3, 3, 4}},
        {{0, 0}, 0, 2, 101, {50, 51}},
        {{9, 30, 40, 9}, 1, 2, 101, {9, 44, 57, 9}},
        {{5, 5}, 0, 2, 2, {1, 1}},
    };
    for (const Case &c : cases) {
        QVector<int> v = c.entries;
        zGridLayout::redistribute(v, c.start, c.n, c.total);
        EXPECT_EQ(v, c.expected);
    }
}

TEST(zGridLayout, PlacesCellsTable)
{
    struct Cell {
        zPoint cell;
        zSize span;
        zSize min;
        zRect expected;
    };
    struct Case {
        const char *what;
        int flags;
        std::vector<Cell> cells;
        zSize pref;
    };
    // Margins left 10, top 20; gaps 5 across and 3 down; area 300 x 200.
    const Case cases[] = {
        {"natural sizes, a wide cell spreads by proportion",
         0,
         {{zPoint(0, 0), zSize(1, 1), zSize(30, 10), zRect(10, 20, 54, 32)},
          {zPoint(1, 0), zSize(1, 1), zSize(40, 12), zRect(59, 20, 116, 32)},
          {zPoint(0, 1), zSize(2, 1), zSize(101, 8), zRect(10, 35, 116, 43)}},
         zSize(116, 43)},
        {"columns stretch",
         zGridLayout::ExpandX,
         {{zPoint(0, 0), zSize(1, 1), zSize(30, 10), zRect(10, 20, 135, 32)},
          {zPoint(1, 0), zSize(1, 1), zSize(40, 12), zRect(140, 20, 300, 32)},
          {zPoint(0, 1), zSize(2, 1), zSize(101, 8), zRect(10, 35, 300, 43)}},
         zSize(116, 43)},
        {"rows stretch, all columns alike",
         zGridLayout::ExpandY | zGridLayout::SameWidth,
         {{zPoint(0, 0), zSize(1, 1), zSize(30, 10), zRect(10, 20, 55, 109)},
          {zPoint(0, 1), zSize(2, 1), zSize(90, 10), zRect(10, 112, 105, 200)}},
         zSize(105, 43)},
        {"a two-column cell alone", 0, {{zPoint(0, 0), zSize(2, 1), zSize(101, 4), zRect(10, 20, 116, 24)}},
         zSize(116, 24)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        new zGravSizer(0, 50, tree.root); // not a grid child: ignored
        std::vector<zSizer *> kids;
        for (const Cell &k : c.cells)
            kids.push_back(new CellSizer(k.cell, k.span, k.min, tree.root));
        zGridLayout grid(10, 20, 0, 0, 5, 3, c.flags);
        EXPECT_TRUE(grid.skipsSizer(kids.front()));
        zRect area(0, 0, 300, 200);
        grid.layout(area, tree.children(), tree.count());
        for (size_t i = 0; i < kids.size(); ++i)
            EXPECT_EQ(kids[i]->rect(), c.cells[i].expected) << "cell " << i;
        zSizerHints h;
        grid.calcSizeHints(h, tree.children(), tree.count());
        EXPECT_EQ(h.prefSize, c.pref);
        EXPECT_EQ(h.minSize, c.pref);
        EXPECT_EQ(h.maxSize.width, c.flags & zGridLayout::ExpandX ? 0 : c.pref.width);
        EXPECT_EQ(h.maxSize.height, c.flags & zGridLayout::ExpandY ? 0 : c.pref.height);
    }
}

TEST(zGridLayout, EmptyGridReportsMarginsLessOneGap)
{
    zSizerHints h;
    zGridLayout(10, 10, 10, 10, 4, 4, 0).calcSizeHints(h, nullptr, 0);
    EXPECT_EQ(h.prefSize, zSize(16, 16));
    zGridLayout(0, 0, 0, 0, 4, 4, 0).calcSizeHints(h, nullptr, 0);
    EXPECT_EQ(h.prefSize, zSize(0, 0));
}

TEST(zExpandLayout, ScalesFromTheDesignedGeometry)
{
    struct Case {
        int anchors;
        zRect grown; // in an area grown from 200 x 100 to 350 x 120
    };
    const Case cases[] = {
        {0x04, zRect(10, 90, 60, 110)},  // the top gap takes the growth
        {0x30, zRect(10, 70, 210, 110)}, // width and height take it
        {0x03, zRect(20, 70, 70, 90)},   // both side gaps share it
        {0x00, zRect(10, 70, 60, 90)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.anchors);
        Tree tree;
        auto *e = new zExpandSizer(c.anchors, tree.root);
        e->setPosition(zPoint(10, 70));
        e->setSize(zSize(50, 20));
        zSizer *abs = new zSizer(5, 5, 10, 10, tree.root);
        zSizer *unset = new zSizer(tree.root); // left where it is
        new zExpandSizer(c.anchors, tree.root);
        auto layout = std::unique_ptr<zExpandLayout, void (*)(zExpandLayout *)>(
            zRefAcquire(new zExpandLayout), [](zExpandLayout *l) { zRefDrop(l); });

        zRect area(0, 0, 200, 100);
        layout->layout(area, tree.children(), tree.count());
        EXPECT_EQ(e->rect(), zRect(10, 70, 60, 90)); // first layout: as designed
        EXPECT_EQ(layout->refHeight, 100);

        zRect grown(0, 0, 350, 120);
        layout->layout(grown, tree.children(), tree.count());
        EXPECT_EQ(e->rect(), c.grown);
        EXPECT_EQ(abs->rect(), zRect(5, 5, 15, 15));

        // Moving the area moves every child with it.
        zRect moved(30, 40, 380, 160);
        layout->layout(moved, tree.children(), tree.count());
        EXPECT_EQ(e->rect(), c.grown + zPoint(30, 40));
        EXPECT_EQ(abs->rect(), zRect(35, 45, 45, 55));
        EXPECT_FALSE(unset->getSize().isSet());
    }
}

TEST(zExpandLayout, SizeHintsKeepTheFixedPart)
{
    Tree tree;
    auto *e = new zExpandSizer(0x04, tree.root);
    e->setPosition(zPoint(10, 70));
    e->setSize(zSize(50, 20));
    zExpandLayout layout;
    zRect area(0, 0, 200, 100);
    layout.layout(area, tree.children(), tree.count());
    zSizerHints h;
    layout.calcSizeHints(h, tree.children(), tree.count());
    EXPECT_EQ(h.minSize, zSize(200, 30)); // the top gap may shrink to nothing
    EXPECT_EQ(h.prefSize, zSize(200, 100));
    EXPECT_EQ(h.maxSize, zSize(200, 100));
}
