#include "TavoOpenGL/zoglpane.h"
#include "zApp/migrate/zdisplay.h"
#include "zApp/migrate/zsizer.h"

#include "GLTestSupport.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPaintEvent>
#include <QPointer>

#include <GL/gl.h>

#include <gtest/gtest.h>

namespace {

// Clears to blue and fills the left half with red; records every callback.
class TestPane : public TavoOGLPane
{
public:
    TestPane() : TavoOGLPane(nullptr, new zSizer(0, 0, 64, 48), 0) {}

    int Init() override
    {
        ++inits;
        return 0;
    }
    int Resize(int w, int h) override
    {
        resizes.append(QSize(w, h));
        glViewport(0, 0, w, h);
        return 0;
    }
    int Render() override
    {
        ++renders;
        countInRender = OpenGLLockCount();
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1, 0, 0);
        glBegin(GL_QUADS);
        glVertex2f(0, 0);
        glVertex2f(0.5f, 0);
        glVertex2f(0.5f, 1);
        glVertex2f(0, 1);
        glEnd();
        // A lock inside a callback only counts.
        nestedLock = LockOpenGL();
        countInNestedLock = OpenGLLockCount();
        UnlockOpenGL();
        currentAfterNestedUnlock = QOpenGLContext::currentContext() == GetGLContext();
        return 0;
    }
    int onDraw(zEvent *e) override
    {
        ++draws;
        drawMessage = e->message;
        if (e->qEvent && e->qEvent->type() == QEvent::Paint)
            drawRect = static_cast<QPaintEvent *>(e->qEvent)->rect();
        drawDisplayLocks = getDisplay()->lockCount();
        return 1;
    }

    int inits = 0;
    int renders = 0;
    int draws = 0;
    QList<QSize> resizes;
    int countInRender = 0;
    bool nestedLock = false;
    int countInNestedLock = 0;
    bool currentAfterNestedUnlock = false;
    int drawMessage = 0;
    QRect drawRect;
    int drawDisplayLocks = -1;
};

// A pane without GL widget that supplies its own context.
class OffscreenPane : public TavoOGLPane
{
public:
    OffscreenPane() : TavoOGLPane(16, 16)
    {
        surface.setFormat(QSurfaceFormat::defaultFormat());
        surface.create();
        context.create();
    }
    QOpenGLContext *GetGLContext() override { return &context; }
    QSurface *GetGLSurface() override { return &surface; }
    int Init() override
    {
        ++inits;
        currentInInit = QOpenGLContext::currentContext() == &context;
        return 0;
    }

    QOffscreenSurface surface;
    QOpenGLContext context;
    int inits = 0;
    bool currentInInit = false;
};

} // namespace

TEST(TavoOGLPane, GLCallbacksReachThePaneAndItDraws)
{
    TestPane pane;
    ASSERT_NO_FATAL_FAILURE(showWithContext(pane, 64, 48));

    const QImage img = pane.GetGLWidget()->grabFramebuffer();
    ASSERT_EQ(img.size(), QSize(64, 48));
    EXPECT_EQ(QColor(img.pixel(10, 24)), QColor(Qt::red));
    EXPECT_EQ(QColor(img.pixel(54, 24)), QColor(Qt::blue));

    EXPECT_EQ(pane.inits, 1);
    ASSERT_FALSE(pane.resizes.isEmpty());
    EXPECT_EQ(pane.resizes.last(), QSize(64, 48));
    EXPECT_GE(pane.renders, 1);
    EXPECT_EQ(pane.countInRender, 1);
    EXPECT_TRUE(pane.nestedLock);
    EXPECT_EQ(pane.countInNestedLock, 2);
    EXPECT_TRUE(pane.currentAfterNestedUnlock);
    EXPECT_EQ(pane.OpenGLLockCount(), 0);

    // The framework's draw handler runs after Render, called directly and
    // not through a dispatched (display-locked) paint message.
    EXPECT_EQ(pane.draws, pane.renders);
    EXPECT_EQ(pane.drawMessage, zEvent::WM_PAINT);
    EXPECT_EQ(pane.drawRect, QRect(0, 0, 64, 48));
    EXPECT_EQ(pane.drawDisplayLocks, 0);
}

TEST(TavoOGLPane, NestedLockReleasesOnlyAtTheOutermostUnlock)
{
    TestPane pane;
    ASSERT_NO_FATAL_FAILURE(showWithContext(pane, 32, 32));
    QOpenGLContext *context = pane.GetGLContext();
    context->doneCurrent();

    EXPECT_TRUE(pane.LockOpenGL());
    EXPECT_EQ(QOpenGLContext::currentContext(), context);
    EXPECT_TRUE(pane.LockOpenGL());
    EXPECT_TRUE(pane.IsOpenGLLocked());
    EXPECT_TRUE(pane.UnlockOpenGL());
    EXPECT_EQ(QOpenGLContext::currentContext(), context);
    EXPECT_TRUE(pane.UnlockOpenGL());
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    EXPECT_FALSE(pane.IsOpenGLLocked());
    EXPECT_EQ(pane.inits, 1); // Qt's initialisation ran Init, the lock does not again

    // An unbalanced unlock leaves the count negative; the next lock only
    // raises it and makes nothing current, and says so.
    pane.UnlockOpenGL();
    EXPECT_EQ(pane.OpenGLLockCount(), -1);
    EXPECT_FALSE(pane.LockOpenGL());
    EXPECT_EQ(pane.OpenGLLockCount(), 0);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

TEST(TavoOGLPane, FirstLockInitialisesASuppliedContextOnce)
{
    OffscreenPane pane;
    ASSERT_TRUE(pane.context.isValid()) << "no OpenGL context could be created on this display";
    EXPECT_EQ(pane.GetGLWidget(), nullptr);

    ASSERT_TRUE(pane.LockOpenGL());
    EXPECT_EQ(pane.inits, 1);
    EXPECT_TRUE(pane.currentInInit);
    EXPECT_TRUE(pane.HasValidGLContext());
    pane.UnlockOpenGL();
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);

    ASSERT_TRUE(pane.LockOpenGL());
    pane.UnlockOpenGL();
    EXPECT_EQ(pane.inits, 1);
}

TEST(TavoOGLPane, LockWithoutContextFailsButStaysBalanced)
{
    TavoOGLPane pane(20, 10);
    EXPECT_EQ(pane.GetGLWidget(), nullptr);
    EXPECT_FALSE(pane.HasValidGLContext());
    EXPECT_FALSE(pane.LockOpenGL());
    EXPECT_EQ(pane.OpenGLLockCount(), 1);
    EXPECT_TRUE(pane.UnlockOpenGL());
    EXPECT_EQ(pane.OpenGLLockCount(), 0);

    // An on-screen pane has no context before Qt creates it on the first show.
    TestPane hidden;
    ASSERT_NE(hidden.GetGLWidget(), nullptr);
    EXPECT_FALSE(hidden.LockOpenGL());
    hidden.UnlockOpenGL();
    EXPECT_EQ(hidden.inits, 0);
}

TEST(TavoOGLPane, InvalidateRepaintsTheWholeWidget)
{
    TestPane pane;
    ASSERT_NO_FATAL_FAILURE(showWithContext(pane, 32, 32));
    pane.RedrawNow();
    EXPECT_FALSE(pane.IsRedrawPending());
    const int before = pane.renders;
    const zRect small(1, 1, 2, 2);
    pane.invalidate(&small);
    EXPECT_TRUE(pane.IsRedrawPending());
    pane.RedrawNow();
    EXPECT_FALSE(pane.IsRedrawPending());
    // Qt 6 composes GL widgets itself and paints at once unless a frame is
    // still on its way; then it paints right after.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.renders > before; }, 5000));
}

TEST(TavoOGLPane, SoftwareModeAffectsOnlyLaterWidgets)
{
    TestPane before;
    TavoOGLPane::SetSoftwareMode(true);
    TestPane after;
    TavoOGLPane::SetSoftwareMode(false);
    EXPECT_TRUE(static_cast<zGLWidget *>(before.GetGLWidget())->directRendering());
    EXPECT_FALSE(static_cast<zGLWidget *>(after.GetGLWidget())->directRendering());
    EXPECT_EQ(before.GetGLWidget()->format().profile() == QSurfaceFormat::CoreProfile, false);
}

TEST(TavoOGLPane, WidgetOutlivingItsPaneIgnoresCallbacks)
{
    auto *pane = new TestPane;
    ASSERT_NO_FATAL_FAILURE(showWithContext(*pane, 24, 24));
    QPointer<QOpenGLWidget> widget = pane->GetGLWidget();
    delete pane;
    ASSERT_FALSE(widget.isNull()); // deleted later
    widget->resize(30, 30);
    widget->grabFramebuffer(); // paints without an owner (ASan watches)
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}
