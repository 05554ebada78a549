#include "TavoOpenGL/preview/Mesh2PreviewConverterC.h"

#include "TavoCore/mzcom/proxy/QObjectFactory.h"
#include "TavoGeomCore/meshlib/FEMeshTriangleCollectorC.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

P_REGISTER_QOBJECT_CLASS(Mesh2PreviewConverterC);

namespace {

// Keeps the caller's context current again afterwards.
class ContextRestorer
{
public:
    ContextRestorer() : m_context(QOpenGLContext::currentContext()), m_surface(m_context ? m_context->surface() : nullptr) {}
    ~ContextRestorer()
    {
        if (m_context && m_surface)
            m_context->makeCurrent(m_surface);
    }

private:
    QOpenGLContext *m_context;
    QSurface *m_surface;
};

void glMultMatrix(const matrixC4x4 &m)
{
    const matrixC4x4 columnMajor = m.transposed();
    glMultMatrixd(columnMajor.data());
}

} // namespace

Mesh2PreviewConverterC::Mesh2PreviewConverterC(QObject *parent)
    : Mesh2PreviewConverterI(parent)
{
}

Mesh2PreviewConverterC::~Mesh2PreviewConverterC() = default;

bool Mesh2PreviewConverterC::convertFile(const QString &path, const PRefPtr<PreviewGeneratorOptionsC> &options,
                                         QImage &image)
{
    Q_UNUSED(path);
    Q_UNUSED(options);
    image = QImage();
    return false;
}

matrixC4x4 Mesh2PreviewConverterC::viewRotation(const QString &view)
{
    // Angles of matrixC4x4::rotate: x and z turn clockwise, y counter-clockwise.
    struct Named {
        const char *name;
        double ax, ay, az;
    };
    static const Named views[] = {
        { "FRONT", 90, 0, 0 },  { "BACK", 90, 0, 180 }, { "TOP", 0, 0, 0 },     { "BOTTOM", 180, 0, 0 },
        { "LEFT", 90, 0, -90 }, { "RIGHT", 90, 0, 90 },
    };
    matrixC4x4 m;
    const QString upper = view.toUpper();
    for (const Named &v : views) {
        if (upper == QLatin1String(v.name)) {
            m.rotate(0, 0, v.az);
            m.rotate(v.ax, v.ay, 0);
            return m;
        }
    }
    // Isometric: the z axis up, the three axes equally foreshortened.
    m.rotate(0, 0, 45);
    m.rotate(90 - 35.26438968, 0, 0);
    return m;
}

bool Mesh2PreviewConverterC::convertMesh(const refHandle<FEMeshAssemblyC> &assembly,
                                         const PRefPtr<PreviewGeneratorOptionsC> &options, QImage &image)
{
    image = QImage();
    if (!assembly || !options || options->width() <= 0 || options->height() <= 0)
        return false;
    const int width = options->width();
    const int height = options->height();

    // The view: the named rotation, or the options' own matrix when set.
    const matrixC4x4 view = options->viewMatrix() == matrixC4x4() ? viewRotation(options->view())
                                                                  : options->viewMatrix();

    // Triangles of every part, placed, and their extent in view space.
    struct Corner {
        vectorC3d p, n;
    };
    std::vector<Corner> corners;
    vectorC3d lo(1e300, 1e300, 1e300);
    vectorC3d hi(-1e300, -1e300, -1e300);
    for (const refHandle<FEMeshPartC> &part : std::as_const(assembly->parts)) {
        if (!part)
            continue;
        FEMeshTriangleCollectorC collector(std::max(16, part->faceCount() * 2));
        if (!part->triangulateToCollector(&collector))
            continue;
        const matrixC4x4 place = view * part->placement;
        for (const FEMeshTriangleC *t : collector.triangles()) {
            for (int i = 0; i < 3; ++i) {
                const vectorC3d p = place.transformPoint(t->positions[i]->point());
                const vectorC3d n = place.transformPoint(t->normals[i]->point()) - place.transformPoint(vectorC3d());
                corners.push_back({ p, n });
                lo = vectorC3d(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi = vectorC3d(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            }
        }
    }
    if (corners.empty())
        return false;

    ContextRestorer restore;
    QOpenGLContext context;
    if (!context.create())
        return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return false;
    bool done = false;
    {
        QOpenGLFramebufferObject fbo(width, height, QOpenGLFramebufferObject::Depth);
        if (fbo.isValid() && fbo.bind()) {
            glViewport(0, 0, width, height);
            glClearColor(1, 1, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

            // Fit the extent with a margin, keeping the aspect ratio.
            const vectorC3d centre = (lo + hi) * 0.5;
            const double sx = std::max(hi.x - lo.x, 1e-9);
            const double sy = std::max(hi.y - lo.y, 1e-9);
            const double aspect = double(width) / double(height);
            double halfW = 0.55 * std::max(sx, sy * aspect);
            double halfH = halfW / aspect;
            const double depth = std::max(hi.z - lo.z, 1e-9);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-halfW, halfW, -halfH, halfH, -depth, depth);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            matrixC4x4 centreMove;
            centreMove.translate(-centre.x, -centre.y, -centre.z);
            glMultMatrix(centreMove);

            glEnable(GL_DEPTH_TEST);
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            glEnable(GL_NORMALIZE);
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
            const GLfloat direction[] = { 0.3f, 0.5f, 1.0f, 0.0f };
            const GLfloat diffuse[] = { 0.8f, 0.8f, 0.8f, 1.0f };
            const GLfloat ambient[] = { 0.25f, 0.25f, 0.25f, 1.0f };
            glLightfv(GL_LIGHT0, GL_POSITION, direction);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            const GLfloat grey[] = { 0.6f, 0.62f, 0.65f, 1.0f };
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, grey);

            glBegin(GL_TRIANGLES);
            for (const Corner &c : corners) {
                glNormal3d(c.n.x, c.n.y, c.n.z);
                glVertex3d(c.p.x, c.p.y, c.p.z);
            }
            glEnd();
            glFinish();
            image = fbo.toImage();
            fbo.release();
            done = glGetError() == GL_NO_ERROR && !image.isNull();
        }
    }
    context.doneCurrent();
    if (!done)
        image = QImage();
    return done;
}
