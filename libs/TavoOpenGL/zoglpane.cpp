#include "TavoOpenGL/zoglpane.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "zApp/migrate/zsizer.h"
#include "zApp/migrate/zwindow_p.h"

#include <QOpenGLContext>
#include <QPaintEvent>
#include <QSurface>

#include <atomic>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoOpenGL.opengl");

namespace {

std::atomic<bool> g_softwareMode{false};

// Qt runs initializeGL once per context it creates, a lock may have run Init
// on the context before; this per-context mark keeps Init to one run.
const char *const InitialisedProperty = "_tavoOglInitialised";

bool contextInitialised(const QOpenGLContext *context)
{
    return context->property(InitialisedProperty).toBool();
}

void markContextInitialised(QOpenGLContext *context)
{
    context->setProperty(InitialisedProperty, true);
}

void warn(const char *function, const char *text)
{
    if (mzComLogEnabled(&s_log, mzComLogWarn))
        mzComLogWrite(&s_log, mzComLogWarn, __FILE__, function, __LINE__, mzComStringC(QString::fromLatin1(text)));
}

// The panes draw with OpenGL 1.x: a core profile can never serve them.
QSurfaceFormat compatibleFormat(QSurfaceFormat format)
{
    if (format.profile() == QSurfaceFormat::CoreProfile)
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
    if (format.depthBufferSize() < 24)
        format.setDepthBufferSize(24);
    if (format.stencilBufferSize() < 8)
        format.setStencilBufferSize(8);
    return format;
}

// Raises a window's lock count for the duration of a GL callback.
class CallbackScope
{
public:
    explicit CallbackScope(int &count) : m_count(count) { ++m_count; }
    ~CallbackScope() { --m_count; }

private:
    int &m_count;
};

} // namespace

// -------------------------------------------------------------- TavoOGLWindow

TavoOGLWindow::TavoOGLWindow(QObject *parent, zSizer *sizer, int style)
    : zControl(parent, sizer, unsigned(style), QString(), 0)
{
}

TavoOGLWindow::~TavoOGLWindow() = default;

bool TavoOGLWindow::CreateGLWidget(const QSurfaceFormat &format)
{
    zWindow *parent = parentWindow(this);
    QWidget *parentWidget = parent ? parent->widget() : nullptr;
    zGLWidget *glWidget = new zGLWidget(windowPrivate(), format, parentWidget);
    glWidget->setDirectRendering(!TavoOGLPane::SoftwareMode());
    attachWidget(glWidget);
    getDisplay();
    return true;
}

bool TavoOGLWindow::CreateGLWidgetDefault()
{
    zWindow *parent = parentWindow(this);
    QWidget *parentWidget = parent ? parent->widget() : nullptr;
    attachWidget(new zGLWidget(windowPrivate(), parentWidget));
    getDisplay();
    return true;
}

bool TavoOGLWindow::IsGLWindow()
{
    return true;
}

int TavoOGLWindow::Init()
{
    return 0;
}

int TavoOGLWindow::Render()
{
    return 0;
}

int TavoOGLWindow::Resize(int, int)
{
    return 0;
}

QOpenGLWidget *TavoOGLWindow::GetGLWidget()
{
    return qobject_cast<QOpenGLWidget *>(widget());
}

QOpenGLContext *TavoOGLWindow::GetGLContext()
{
    QOpenGLWidget *w = GetGLWidget();
    return w ? w->context() : nullptr;
}

QSurface *TavoOGLWindow::GetGLSurface()
{
    return nullptr;
}

bool TavoOGLWindow::IsRedrawPending()
{
    return _redrawPending;
}

bool TavoOGLWindow::HasValidGLContext()
{
    QOpenGLContext *context = GetGLContext();
    return context && context->isValid();
}

bool TavoOGLWindow::makeContextCurrent(QOpenGLContext *context)
{
    // The GL widget binds its own frame buffer along with the context.
    if (QOpenGLWidget *w = GetGLWidget(); w && w->context() == context)
        w->makeCurrent();
    else if (QSurface *surface = GetGLSurface())
        context->makeCurrent(surface);
    return QOpenGLContext::currentContext() == context;
}

void TavoOGLWindow::doneContextCurrent(QOpenGLContext *context)
{
    if (QOpenGLWidget *w = GetGLWidget(); w && w->context() == context)
        w->doneCurrent();
    else
        context->doneCurrent();
}

bool TavoOGLWindow::contextIsCurrent()
{
    QOpenGLContext *context = GetGLContext();
    return context && QOpenGLContext::currentContext() == context;
}

bool TavoOGLWindow::LockOpenGL()
{
    if (_oglLockCount != 0) {
        ++_oglLockCount;
        return contextIsCurrent();
    }
    // The count goes up in every case, so that the caller's unlock balances.
    _oglLockCount = 1;
    QOpenGLContext *context = GetGLContext();
    if (!context) {
        warn("bool TavoOGLWindow::LockOpenGL()", GetGLWidget() ? "QGLContext is null" : "QGLWidget is null");
        return false;
    }
    if (!makeContextCurrent(context))
        return false;
    if (!contextInitialised(context)) {
        OnInitializeGL();
        markContextInitialised(context);
    }
    return true;
}

bool TavoOGLWindow::UnlockOpenGL()
{
    --_oglLockCount;
    QOpenGLContext *context = GetGLContext();
    if (!context) {
        warn("bool TavoOGLWindow::UnlockOpenGL()", "QGLWidget is null");
        return true;
    }
    if (_oglLockCount == 0)
        doneContextCurrent(context);
    else if (_oglLockCount < 0)
        warn("bool TavoOGLWindow::UnlockOpenGL()", "_oglLockCount < 0!");
    return true;
}

bool TavoOGLWindow::IsOpenGLLocked()
{
    return _oglLockCount > 0;
}

void TavoOGLWindow::OnUpdateGL()
{
    if (QOpenGLWidget *w = GetGLWidget())
        w->repaint();
}

int TavoOGLWindow::OnInitializeGL()
{
    CallbackScope scope(_oglLockCount);
    return Init();
}

void TavoOGLWindow::OnPaintGL()
{
    CallbackScope scope(_oglLockCount);
    QOpenGLWidget *w = GetGLWidget();
    if (!w)
        return;
    QPointer<TavoOGLWindow> self(this);
    Render();
    if (!self)
        return;
    // 2D drawing over the scene goes through the framework's draw handler.
    QPaintEvent paint(QRect(0, 0, w->width(), w->height()));
    zEvent draw(zEvent::WM_PAINT, this, &paint);
    onDraw(&draw);
}

void TavoOGLWindow::OnResizeGL(int w, int h)
{
    {
        CallbackScope scope(_oglLockCount);
        Resize(w, h);
    }
    invalidate();
}

void TavoOGLWindow::invalidate(const zRect *, int flag)
{
    _redrawPending = true;
    if (GetGLWidget())
        zControl::invalidate(nullptr, flag);
}

bool TavoOGLWindow::qEventProc(QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest) {
        if (QOpenGLWidget *w = GetGLWidget())
            w->update();
    }
    if (event->type() == QEvent::Paint)
        return false;
    return zControl::qEventProc(event);
}

void TavoOGLWindow::RedrawNow()
{
    _redrawPending = false;
    if (QOpenGLWidget *w = GetGLWidget())
        w->repaint();
}

// ---------------------------------------------------------------- TavoOGLPane

TavoOGLPane::TavoOGLPane(QObject *parent, zSizer *sizer, int style) : TavoOGLWindow(parent, sizer, style)
{
    CreateGLWidget(QSurfaceFormat::defaultFormat());
}

TavoOGLPane::TavoOGLPane(int width, int height) : TavoOGLWindow(nullptr, new zSizer(0, 0, width, height), 0) {}

TavoOGLPane::~TavoOGLPane() = default;

void TavoOGLPane::SetSoftwareMode(bool on)
{
    g_softwareMode = on;
}

bool TavoOGLPane::SoftwareMode()
{
    return g_softwareMode;
}

// ------------------------------------------------------------------ zGLWidget

zGLWidget::zGLWidget(zWindowPrivate *owner, QWidget *parent) : QOpenGLWidget(parent)
{
    init(owner);
    setFormat(compatibleFormat(QSurfaceFormat::defaultFormat()));
}

zGLWidget::zGLWidget(zWindowPrivate *owner, const QSurfaceFormat &format, QWidget *parent) : QOpenGLWidget(parent)
{
    init(owner);
    setFormat(compatibleFormat(format));
}

zGLWidget::~zGLWidget() = default;

void zGLWidget::init(zWindowPrivate *owner)
{
    m_owner = owner;
    setMouseTracking(true);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

TavoOGLWindow *zGLWidget::target() const
{
    zWindowPrivate *d = static_cast<zWindowPrivate *>(m_owner.data());
    return d ? qobject_cast<TavoOGLWindow *>(d->owner()) : nullptr;
}

void zGLWidget::updateGL()
{
    if (TavoOGLWindow *w = target())
        w->OnUpdateGL();
}

void zGLWidget::initializeGL()
{
    QOpenGLContext *ctx = context();
    if (ctx && contextInitialised(ctx))
        return;
    if (TavoOGLWindow *w = target())
        w->OnInitializeGL();
    if (ctx)
        markContextInitialised(ctx);
}

void zGLWidget::resizeGL(int w, int h)
{
    if (TavoOGLWindow *window = target())
        window->OnResizeGL(w, h);
}

void zGLWidget::paintGL()
{
    if (TavoOGLWindow *w = target())
        w->OnPaintGL();
}
