#include "zApp/migrate/zlayout.h"
#include "zApp/migrate/zsizer.h"
#include "zApp/migrate/zwindow.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// Sets a flag when it goes.
class TrackedSizer : public zSizer
{
public:
    TrackedSizer(bool *gone, zSizer *parent = nullptr) : zSizer(parent), gone(gone) {}
    ~TrackedSizer() override { *gone = true; }
    bool *gone;
};

std::vector<zSizer *> childrenOf(const zSizer *s)
{
    std::vector<zSizer *> out;
    if (s->childList()) {
        zTDListIter<zSizer> it(*s->childList());
        while (zSizer *c = it.next())
            out.push_back(c);
    }
    return out;
}

zSizerHints hintsOf(zSizer *s)
{
    zSizerHints h;
    s->getSizeHints(h);
    return h;
}

// A widget that wants a given size.
class HintWidget : public QWidget
{
public:
    explicit HintWidget(const QSize &hint) : hint(hint) { setContentsMargins(0, 0, 0, 0); }
    QSize sizeHint() const override { return hint; }
    QSize hint;
};

// A window with a widget, so that it can be moved and asked for hints.
struct Window {
    explicit Window(zSizer *sizer, const QSize &hint = QSize()) : window(nullptr, sizer, 0)
    {
        window.attachWidget(new HintWidget(hint));
    }
    zWindow window;
};

} // namespace

TEST(zSizerHints, ResetSetSizesAndMerge)
{
    zSizerHints a;
    EXPECT_EQ(a.maxSize, zSize(-1, -1));
    EXPECT_EQ(a.gravity, 6);
    a.setSizes(zSize(10, 20));
    a.pos = zPoint(3, 4);
    a.gravity = 2;

    zSizerHints b;
    b.minSize = zSize(15, 5);
    b.prefSize = zSize(5, 25);
    b.maxSize = zSize(0, 30);
    a.merge(b);
    EXPECT_EQ(a.minSize, zSize(15, 20));
    EXPECT_EQ(a.prefSize, zSize(10, 25));
    EXPECT_EQ(a.maxSize, zSize(0, 30)); // either side unlimited: unlimited
    EXPECT_EQ(a.pos, zPoint(3, 4));
    EXPECT_EQ(a.gravity, 2);
}

TEST(zSizer, ConstructionAndHintsTable)
{
    zSizer *parent = zRefAcquire(new zSizer(0, 0, 400, 300));
    struct Case {
        const char *what;
        zSizer *sizer;
        zSize size;
        zSize min, pref, max;
        int gravity;
    };
    const int U = zUnsetCoord;
    const Case cases[] = {
        {"plain", new zSizer(5, 6, 70, 80, parent), zSize(70, 80), zSize(70, 80), zSize(70, 80), zSize(70, 80), 6},
        {"top 30", new zGravSizer(2, 30, parent), zSize(U, 30), zSize(0, 30), zSize(0, 30), zSize(0, 30), 2},
        {"left 40", new zGravSizer(0, 40, parent), zSize(40, U), zSize(40, 0), zSize(40, 0), zSize(40, 0), 0},
        {"center 15", new zGravSizer(4, 15, parent), zSize(15, 15), zSize(15, 15), zSize(15, 15), zSize(15, 15), 4},
        {"negative gravity", new zGravSizer(-1, 9, parent), zSize(9, 9), zSize(9, 9), zSize(9, 9), zSize(9, 9), -1},
        {"extent size", new zGravSizer(3, zSize(8, 9), parent), zSize(8, 9), zSize(8, 9), zSize(8, 9), zSize(8, 9), 3},
        {"50% high", new zPercentSizer(5, 50, 0, parent), zSize(0, 0), zSize(400, 150), zSize(400, 150),
         zSize(400, 150), 5},
        {"25% wide", new zPercentSizer(0, 0, 25, parent), zSize(0, U), zSize(100, 300), zSize(100, 300),
         zSize(100, 300), 0},
        {"whole parent", new zPercentSizer(5, parent), zSize(0, 0), zSize(400, 300), zSize(400, 300),
         zSize(400, 300), 5},
        {"grow, fixed height", new zGrowToFitSizer(0, 1, 25, parent), zSize(U, U), zSize(0, 0), zSize(0, 25),
         zSize(0, 25), 0},
        {"grow, fixed width", new zGrowToFitSizer(0, 2, 25, parent), zSize(U, U), zSize(0, 0), zSize(25, 0),
         zSize(25, 0), 0},
        {"grow, filling", new zGrowToFitSizer(5, 0, 25, parent), zSize(U, U), zSize(0, 0), zSize(0, 0),
         zSize(0, 0), 5},
        {"grid cell", new zGridSizer(zPoint(1, 2), parent), zSize(U, U), zSize(0, 0), zSize(0, 0), zSize(0, 0), 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.sizer->getSize(), c.size);
        EXPECT_EQ(c.sizer->parentSizer(), parent);
        const zSizerHints h = hintsOf(c.sizer);
        EXPECT_EQ(h.minSize, c.min);
        EXPECT_EQ(h.prefSize, c.pref);
        EXPECT_EQ(h.maxSize, c.max);
        EXPECT_EQ(h.gravity, c.gravity);
    }
    EXPECT_EQ(parent->getChildCount(), std::size(cases));
    EXPECT_EQ(static_cast<zGravSizer *>(cases[1].sizer)->getFixedSize(), zSize(0, 30));
    EXPECT_EQ(static_cast<zGridSizer *>(cases[12].sizer)->getSpan(), zSize(1, 1));
    zRefDrop(parent); // takes the children with it (ASan checks)
}

TEST(zSizer, AsKindAnswersOwnAndBaseIds)
{
    zSizer plain;
    zGravSizer grav(0, 1);
    zPercentSizer percent(0);
    zGrowToFitSizer grow(0, 0, 0);
    zExpandSizer expand(0);
    zGridSizer grid{zPoint(0, 0)};
    struct Case {
        zSizer *sizer;
        std::set<int> kinds;
    };
    const Case cases[] = {
        {&plain, {1}}, {&grav, {5, 1}}, {&percent, {6, 5, 1}}, {&grow, {7, 5, 1}}, {&expand, {10, 1}},
        {&grid, {11, 7, 5, 1}},
    };
    for (const Case &c : cases) {
        for (int kind : {0, 1, 2, 5, 6, 7, 10, 11}) {
            EXPECT_EQ(c.sizer->asKind(kind), c.kinds.count(kind) ? c.sizer : nullptr) << kind;
        }
    }
    EXPECT_EQ(expand.getGravity(), 0);
}

TEST(zSizer, TreeOperations)
{
    zSizer *root = zRefAcquire(new zSizer);
    zSizer *a = new zSizer(root);
    zSizer *b = new zSizer(root);
    zSizer *c = new zSizer(root);
    EXPECT_EQ(childrenOf(root), (std::vector<zSizer *>{a, b, c}));
    EXPECT_EQ(b->refCount, 1);

    // Replacing keeps the place in the order.
    zSizer *r = new zSizer;
    EXPECT_TRUE(root->replaceChild(b, r));
    EXPECT_EQ(childrenOf(root), (std::vector<zSizer *>{a, r, c}));
    EXPECT_EQ(r->parentSizer(), root);
    EXPECT_EQ(b->parentSizer(), nullptr);
    EXPECT_EQ(b->refCount, 0);
    EXPECT_FALSE(root->replaceChild(b, r));
    EXPECT_FALSE(root->replaceChild(a, nullptr));
    b->release();

    c->detach();
    EXPECT_EQ(childrenOf(root), (std::vector<zSizer *>{a, r}));
    EXPECT_EQ(root->getChildCount(), 2u);
    EXPECT_EQ(c->parentSizer(), nullptr);
    c->release();
    root->removeChild(c); // not a child: nothing
    root->addChild(nullptr);
    EXPECT_EQ(root->getChildCount(), 2u);

    // A window may send its sizer's children to another sizer.
    Window w(new zSizer);
    zSizer *inner = new zSizer;
    w.window.setChildSizer(inner);
    zSizer *d = new zSizer(w.window.sizer());
    EXPECT_EQ(d->parentSizer(), inner);
    EXPECT_EQ(inner->getChildCount(), 1u);
    EXPECT_EQ(w.window.sizer()->getChildCount(), 0u);
    // ... and replacement looks there first.
    zSizer *e = new zSizer;
    EXPECT_TRUE(w.window.sizer()->replaceChild(d, e));
    EXPECT_EQ(childrenOf(inner), (std::vector<zSizer *>{e}));
    d->release();
    zRefDrop(root);
}

TEST(zSizer, ReplaceWithOnAWindowsSizer)
{
    bool oldGone = false;
    auto *old = new TrackedSizer(&oldGone);
    Window parentWindow(new zSizer(0, 0, 300, 200));
    zWindow child(parentWindow.window.widget(), old, 0);
    child.attachWidget(new QWidget);
    parentWindow.window.sizer()->addChild(old);
    zSizer *k1 = new zSizer(1, 1, 10, 10, old);
    zSizer *k2 = new zSizer(2, 2, 10, 10, old);

    auto *replacement = new zGravSizer(0, 40);
    old->replaceWith(replacement);
    EXPECT_TRUE(oldGone);
    EXPECT_EQ(child.sizer(), replacement);
    EXPECT_EQ(replacement->getWindow(), &child);
    EXPECT_EQ(replacement->parentSizer(), parentWindow.window.sizer());
    EXPECT_EQ(childrenOf(parentWindow.window.sizer()), (std::vector<zSizer *>{replacement}));
    EXPECT_EQ(childrenOf(replacement), (std::vector<zSizer *>{k1, k2}));
    EXPECT_EQ(k1->parentSizer(), replacement);
    EXPECT_EQ(k1->refCount, 1);
}

TEST(zSizer, PlaceMovesTheWindowByModeAndGravity)
{
    struct Case {
        int gravity;
        int mode;
        bool moves;
    };
    const Case cases[] = {{6, 0, false}, {6, 2, true}, {6, 1, false}, {0, 0, true}, {0, 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.gravity << "/" << c.mode);
        Window w(new zSizer(0, 0, 50, 50));
        w.window.setGeometry(0, 0, 50, 50);
        zSizer *s = w.window.sizer();
        s->setGravity(c.gravity);
        auto *kid = new zGravSizer(2, 12, s);
        s->place(zRect(5, 6, 105, 86), c.mode);
        EXPECT_EQ(s->rect(), zRect(5, 6, 105, 86));
        // The children are laid out in the client area either way.
        EXPECT_EQ(kid->rect(), zRect(0, 0, 100, 12));
        EXPECT_EQ(w.window.widget()->geometry() == QRect(5, 6, 100, 80), c.moves);
    }
    // A rectangle with an unset component is ignored.
    zSizer s(1, 2, 3, 4);
    s.place(zRect(zUnsetCoord, 0, 10, 10), 0);
    EXPECT_EQ(s.rect(), zRect(1, 2, 4, 6));
}

TEST(zSizer, GrowToFitTakesWindowAndChildren)
{
    // The widget's hints from the window, widened by the children.
    Window w(new zGrowToFitSizer(0, 0, 0), QSize(30, 20));
    zSizer *s = w.window.sizer();
    new zGravSizer(0, zSize(45, 10), s);
    zSizerHints h = hintsOf(s);
    EXPECT_EQ(h.minSize, zSize(45, 20));
    EXPECT_EQ(h.prefSize, zSize(45, 20));
    EXPECT_EQ(h.maxSize, zSize(45, 20)); // no limit: the preferred size
    EXPECT_EQ(h.gravity, 0);

    // A fixed height overrides what the window wants.
    Window fixed(new zGrowToFitSizer(0, 1, 17), QSize(30, 20));
    h = hintsOf(fixed.window.sizer());
    EXPECT_EQ(h.minSize, zSize(30, 17));
    EXPECT_EQ(h.prefSize, zSize(30, 17));
    EXPECT_EQ(h.maxSize, zSize(30, 17));

    // Filling: no preferred size whatever the window wants.
    Window filling(new zGrowToFitSizer(5, 0, 0), QSize(30, 20));
    h = hintsOf(filling.window.sizer());
    EXPECT_EQ(h.prefSize, zSize(0, 0));
    EXPECT_EQ(h.maxSize, zSize(0, 0));
    EXPECT_EQ(h.minSize, zSize(30, 20));
}

namespace {

class GroupBoxLike : public zWindow
{
public:
    explicit GroupBoxLike(zSizer *sizer) : zWindow(nullptr, sizer, 0) { setClassBit(22); }
};

} // namespace

TEST(zSizer, GrowToFitPlacesChildrenInsideTheMargins)
{
    struct Case {
        bool groupBox;
        zRect child;
    };
    // A group box's children live in the group box's parent coordinates.
    const Case cases[] = {{false, zRect(3, 5, 93, 15)}, {true, zRect(13, 25, 103, 35)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.groupBox);
        zSizer *s = new zGrowToFitSizer(2, 0, 0);
        std::unique_ptr<zWindow> w(c.groupBox ? new GroupBoxLike(s) : new zWindow(nullptr, s, 0));
        auto *widget = new HintWidget(QSize(40, 30));
        w->attachWidget(widget);
        widget->setContentsMargins(3, 5, 7, 11);
        w->invalidateSizeHints();
        auto *kid = new zGravSizer(2, 10, s);

        s->place(zRect(10, 20, 110, 80), 0);
        EXPECT_EQ(kid->rect(), c.child);
        EXPECT_EQ(widget->geometry(), QRect(10, 20, 100, 60));

        // Hints grow by the margins.
        const zSizerHints h = hintsOf(s);
        EXPECT_EQ(h.minSize, zSize(50, 46));
        EXPECT_EQ(h.gravity, 2);
    }
}
