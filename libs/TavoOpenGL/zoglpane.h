#pragma once
// The OpenGL window of the window framework and the pane every 3D pane
// derives from. The window wraps a GL widget whose context drawing code makes
// current through a nested lock (LockOpenGL / UnlockOpenGL); Qt's GL
// callbacks reach the overridable Init, Render and Resize; and Qt's paint
// path stays apart from the framework's draw events: paint events of the GL
// widget are never dispatched, the framework's onDraw runs after Render.

#include "zApp/migrate/zcontrol.h"

#include <QOpenGLWidget>
#include <QPointer>
#include <QSurfaceFormat>

class QOpenGLContext;
class QSurface;
class zWindowPrivate;

class TavoOGLWindow : public zControl
{
    Q_OBJECT

public:
    // Creates no GL widget.
    TavoOGLWindow(QObject *parent, zSizer *sizer, int style);
    ~TavoOGLWindow() override;

    // Sets the redraw-pending flag and repaints the whole GL widget,
    // whatever rectangle is given.
    void invalidate(const zRect *rect = nullptr, int flag = 1) override;
    // Paint events are left to the GL widget itself (Render, then onDraw);
    // every other event goes the framework's way.
    bool qEventProc(QEvent *event) override;

    // Creates the GL widget with this format and makes it the window's
    // widget. Contexts share objects by Qt's rules: with every GL widget of
    // the same top-level window, and with all of them when the application
    // sets Qt::AA_ShareOpenGLContexts.
    virtual bool CreateGLWidget(const QSurfaceFormat &format);
    virtual bool IsGLWindow();
    // The same with the application's default surface format.
    virtual bool CreateGLWidgetDefault();

    // What a pane provides. Init runs once per context, with it current;
    // Render draws the scene; Resize sets viewport and projection.
    virtual int Init();
    virtual int Render();
    virtual int Resize(int w, int h);

    // Makes the context current; nested calls only count. False when no
    // context could be made current: then nothing may be drawn, compiled or
    // deleted. Every call, successful or not, is balanced by UnlockOpenGL.
    virtual bool LockOpenGL();
    // Releases one level; the outermost level releases the context.
    virtual bool UnlockOpenGL();
    virtual bool IsOpenGLLocked();

    // Routes of the GL widget's callbacks; each raises the lock count for
    // its duration, so locks taken inside only count.
    virtual void OnUpdateGL();
    virtual int OnInitializeGL();
    virtual void OnPaintGL();
    virtual void OnResizeGL(int w, int h);

    virtual QOpenGLWidget *GetGLWidget();
    // The GL widget's context (null before Qt created it, on the first show)
    // or, for panes without GL widget, the context they supply.
    virtual QOpenGLContext *GetGLContext();
    // The surface a pane without GL widget makes its context current on.
    virtual QSurface *GetGLSurface();
    virtual bool IsRedrawPending();

    // Repaints the GL widget at once and clears the redraw-pending flag.
    void RedrawNow();
    bool HasValidGLContext();
    int OpenGLLockCount() const { return _oglLockCount; }

private:
    bool makeContextCurrent(QOpenGLContext *context);
    void doneContextCurrent(QOpenGLContext *context);
    bool contextIsCurrent();

    int _oglLockCount = 0;
    bool _redrawPending = false;
};

class TavoOGLPane : public TavoOGLWindow
{
    Q_OBJECT

public:
    // An on-screen pane: creates its GL widget at once.
    TavoOGLPane(QObject *parent, zSizer *sizer, int style);
    // A pane of the given size without GL widget; it supplies its own
    // context through GetGLContext and GetGLSurface.
    TavoOGLPane(int width, int height);
    ~TavoOGLPane() override;

    // Software mode asks GL widgets created afterwards for indirect
    // rendering.
    static void SetSoftwareMode(bool on);
    static bool SoftwareMode();
};

// The GL widget of an OpenGL window. Its callbacks go to the owning window
// while that exists; a widget that outlives its window ignores them.
class zGLWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    zGLWidget(zWindowPrivate *owner, QWidget *parent);
    zGLWidget(zWindowPrivate *owner, const QSurfaceFormat &format, QWidget *parent);
    ~zGLWidget() override;

    // A synchronous redraw through the owning window.
    void updateGL();

    // Whether the widget was created asking for direct rendering. Qt 6
    // creates every GLX context direct where the driver allows, so the
    // request is kept for the callers that report it.
    bool directRendering() const { return m_directRendering; }
    void setDirectRendering(bool on) { m_directRendering = on; }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void init(zWindowPrivate *owner);
    TavoOGLWindow *target() const;

    QPointer<QObject> m_owner; // the zWindowPrivate of the owning window
    bool m_directRendering = true;
};
