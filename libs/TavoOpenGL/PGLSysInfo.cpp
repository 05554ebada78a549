#include "TavoOpenGL/PGLSysInfo.h"

#include "TavoCore/qt/PPluginRegistry.h"
#include "TavoCore/translate/ptranslate.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <GL/gl.h>

#include <memory>

namespace {

// Reads the four strings with a context of its own and puts back whatever
// context was current before, so that a pane drawing meanwhile keeps its own.
class TemporaryContext
{
public:
    TemporaryContext() : m_previous(QOpenGLContext::currentContext())
    {
        if (m_previous)
            m_previousSurface = m_previous->surface();
        m_surface.create();
        m_current = m_context.create() && m_context.makeCurrent(&m_surface);
    }
    ~TemporaryContext()
    {
        if (m_current)
            m_context.doneCurrent();
        if (m_previous && m_previousSurface)
            m_previous->makeCurrent(m_previousSurface);
    }
    const char *string(GLenum name) const
    {
        return m_current ? reinterpret_cast<const char *>(glGetString(name)) : nullptr;
    }

private:
    QOpenGLContext *m_previous;
    QSurface *m_previousSurface = nullptr;
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    bool m_current = false;
};

} // namespace

P_REGISTER_PLUGIN_CLASS(PGLSysInfo);

PGLSysInfo::PGLSysInfo() = default;

PGLSysInfo::~PGLSysInfo() = default;

QObject *PGLSysInfo::object()
{
    return this;
}

QString PGLSysInfo::title()
{
    return translateText(QStringLiteral("OpenGL Informationen"), QStringLiteral("npordoscope"));
}

void PGLSysInfo::appendInfoLine(QStringList &lines, const QString &label, const char *value)
{
    lines.append(QLatin1String("<b><font size=+1>  ") + label + QLatin1String(":</font></b>"));
    if (value)
        lines.append(QLatin1String("    ") + QString::fromLatin1(value).toHtmlEscaped());
    else
        lines.append(QLatin1String("    ")
                     + translateText(QStringLiteral("Nur verfügbar, wenn OpenGL Fenster aktiv"),
                                     QStringLiteral("npordoscope")));
}

QStringList PGLSysInfo::information()
{
    QStringList lines;
    lines.append(QLatin1String("<b><font size=+3>") + title() + QLatin1String(":</font></b>"));
    TemporaryContext gl;
    // The labels stay English in every language.
    appendInfoLine(lines, QStringLiteral("OpenGL Vendor"), gl.string(GL_VENDOR));
    appendInfoLine(lines, QStringLiteral("OpenGL Renderer"), gl.string(GL_RENDERER));
    appendInfoLine(lines, QStringLiteral("OpenGL Version"), gl.string(GL_VERSION));
    appendInfoLine(lines, QStringLiteral("OpenGL Extensions"), gl.string(GL_EXTENSIONS));
    return lines;
}
