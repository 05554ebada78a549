#include "TavoGeomCoreGui/part3dview/part3dpanebase.h"
#include "TavoGeomCoreGui/part3dview/part3dpanebase_p.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PConfigService.h"
#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "TavoGeomCore/meshlib/FEMeshTriangleCollectorC.h"
#include "zApp/migrate/zsizer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <deque>

MZCOM_LOG_CATEGORY(s_paneLog, "tessaro.libs.TavoGeomCoreGui.part3dview");

namespace {

// One corner handed to the GLU tessellator. The tessellator keeps the
// addresses until the polygon ends, so records never move: the store is a
// deque that only grows at its end. It is shared by all panes, which run on
// the GUI thread only.
struct TessVertex
{
    GLdouble position[3];
    GLdouble normal[3];
    GLdouble uv[2];
};

constexpr std::size_t TessStoreGrowth = 500;

std::deque<TessVertex> &tessStore()
{
    static std::deque<TessVertex> store(TessStoreGrowth);
    return store;
}

void tessBegin(GLenum mode)
{
    glBegin(mode);
}

void tessEnd()
{
    glEnd();
}

void tessError(GLenum)
{
}

void tessVertex(void *data)
{
    const TessVertex *v = static_cast<const TessVertex *>(data);
    glTexCoord2f(GLfloat(v->uv[0]), GLfloat(v->uv[1]));
    glNormal3dv(v->normal);
    glVertex3dv(v->position);
}

void setTessellatorCallbacks(GLUtesselator *tess)
{
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(&tessBegin));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(&tessEnd));
    gluTessCallback(tess, GLU_TESS_ERROR, reinterpret_cast<_GLUfuncptr>(&tessError));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(&tessVertex));
}

vectorC3d widen(const FEMeshFloat3 &v)
{
    return vectorC3d(v.x, v.y, v.z);
}

// Reads a stereo setting of the user's view options; "0" when missing.
float stereoSetting(const QString &key)
{
    const PRefPtr<PConfig> config = PConfigHandler::getConfig(PConfigService::User, QStringLiteral("tavoopt"));
    if (!config)
        return 0.0f;
    return float(config->value(key, QStringLiteral("Settings3DPane"), QStringLiteral("0"))->toInt());
}

bool sameCorner(const vectorC3d &a, const vectorC3d &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

Part3DPaneBase::Part3DPaneBase(int width, int height) : TavoOGLPane(width, height) {}

Part3DPaneBase::Part3DPaneBase(QObject *parent, zSizer *sizer, int flags) : TavoOGLPane(parent, sizer, flags)
{
    initPrivate();
}

Part3DPaneBase::~Part3DPaneBase()
{
    releaseResources();
}

void Part3DPaneBase::initPrivate()
{
    if (m_d)
        return;
    m_d = new Part3DPaneBasePrivate;
    m_view = new Part3DPaneViewData;
    m_d->inputDevicesEnabled = false;
    m_d->timerId = 0;
    m_d->stereoParallax = stereoSetting(QStringLiteral("stereoscopyParallax"));
    m_d->stereoBase = stereoSetting(QStringLiteral("stereoscopyBase"));
    resetView();
    m_d->destroying = false;
}

void Part3DPaneBase::releaseResources()
{
    if (!m_d || m_d->destroying)
        return;
    m_d->destroying = true;
    if (m_d->timerId != 0) {
        killTimer(m_d->timerId);
        m_d->timerId = 0;
    }
    m_d->parts = PartInfoList();

    Part3DPaneViewData *v = m_view;
    if (v->mainPanel || v->cutPanel || v->stereoPanel || v->logoPanel) {
        // Panels own textures: delete them with the context current.
        LockOpenGL();
        v->mainPanel.reset();
        v->cutPanel.reset();
        v->stereoPanel.reset();
        v->logoPanel.reset();
        UnlockOpenGL();
    }
    delete m_view;
    m_view = nullptr;
    delete m_d;
    m_d = nullptr;
}

// --- Part list ------------------------------------------------------------

void Part3DPaneBase::notifyPartsChanged(const PartInfoHandle &part)
{
    forgetMeasurements(part);
    Q_EMIT view3dChanged();
}

bool Part3DPaneBase::addPart(const PartInfoHandle &part, const matrixC4x4 &placement, const PColor &colour,
                             int meshId, int partId, bool updateBounds)
{
    if (!part)
        return false;
    LockOpenGL();
    if (partName(partId)) {
        UnlockOpenGL();
        return false;
    }
    part->groupId = meshId;
    part->partId = partId;
    part->baseColor = colour;
    part->currentColor = PColor(colour.redF(), colour.greenF(), colour.blueF(), 0.0f);
    part->presetTransparency = colour.alphaF();
    part->visible = false;
    // Parts start invisible and come in through showPart.
    part->transparency = 1.0;
    part->displayList = -1;
    part->placements.append(placement);

    PartInfoHandle sibling;
    for (const PartInfoHandle &p : std::as_const(m_d->parts)) {
        if (p->groupId == meshId) {
            sibling = p;
            break;
        }
    }
    if (sibling) {
        part->displayList = sibling->displayList;
        part->presetTransparency = sibling->defaultTransparency();
        part->transparency = sibling->effectiveTransparency();
        part->baseColor = sibling->baseColor;
        part->currentColor = sibling->currentColor;
        part->texture = sibling->texture;
    } else {
        preparePartList(part);
    }
    m_d->parts.append(part);
    notifyPartsChanged(PartInfoHandle());
    if (updateBounds)
        updateSceneBounds();
    UnlockOpenGL();
    return true;
}

PartInfoHandle Part3DPaneBase::partName(int partId) const
{
    for (const PartInfoHandle &p : std::as_const(m_d->parts)) {
        if (p->partId == partId)
            return p;
    }
    return PartInfoHandle();
}

void Part3DPaneBase::removePart(int partId, bool updateBounds)
{
    const PartInfoHandle part = partName(partId);
    if (!part)
        return;
    notifyPartsChanged(part);

    // A list that other parts of the same mesh still call stays theirs.
    bool shared = false;
    if (part->displayList > 0) {
        for (const PartInfoHandle &p : std::as_const(m_d->parts)) {
            if (p != part && p->displayList == part->displayList) {
                shared = true;
                break;
            }
        }
    }
    if (!shared && part->displayList > 0) {
        LockOpenGL();
        glDeleteLists(GLuint(part->displayList), 1);
        UnlockOpenGL();
    }
    part->displayList = -1;
    m_d->parts.removeOne(part);
    // The box is recomputed without the part.
    if (updateBounds)
        updateSceneBounds();
    if (part->visible)
        invalidate();
}

PartInfoList Part3DPaneBase::getParts() const
{
    return m_d->parts;
}

PartInfoHandle Part3DPaneBase::firstPartName() const
{
    return m_d->parts.isEmpty() ? PartInfoHandle() : m_d->parts.constFirst();
}

bool Part3DPaneBase::isEmpty() const
{
    return m_d->parts.isEmpty();
}

void Part3DPaneBase::appendPart(PartInfoBaseC *part)
{
    m_d->parts.append(PartInfoHandle(part));
}

void Part3DPaneBase::compilePartList(const PartInfoHandle &part, GLuint listId)
{
    if (!part)
        return;
    BuildPartDisplayList(part, listId);
    updatePartInfo(part);
}

void Part3DPaneBase::preparePartList(const PartInfoHandle &part)
{
    if (!part)
        return;
    if (!LockOpenGL()) {
        UnlockOpenGL();
        return;
    }
    if (part->displayList < 1) {
        const GLuint name = glGenLists(1);
        if (name != 0) {
            compilePartList(part, name);
            part->displayList = int(name);
            part->displayListDirty = false;
        }
    } else if (part->displayListDirty) {
        part->displayListDirty = false;
        compilePartList(part, GLuint(part->displayList));
    }
    UnlockOpenGL();
}

void Part3DPaneBase::prepareDisplayLists()
{
    const PartInfoList parts = m_d->parts;
    for (const PartInfoHandle &p : parts)
        preparePartList(p);
}

void Part3DPaneBase::invalidateDisplayLists()
{
    for (const PartInfoHandle &p : std::as_const(m_d->parts))
        p->displayListDirty = true;
}

void Part3DPaneBase::recompilePart(int partId, bool updateBounds)
{
    notifyPartsChanged(PartInfoHandle());
    if (updateBounds)
        updateSceneBounds();
    const PartInfoHandle part = partName(partId);
    if (!part)
        return;
    if (part->displayList > 0) {
        LockOpenGL();
        compilePartList(part, GLuint(part->displayList));
        UnlockOpenGL();
    }
    if (part->visible)
        invalidate();
}

void Part3DPaneBase::updatePartInfo(const PartInfoHandle &) {}

void Part3DPaneBase::showMessage(const QString &) {}

// --- Mesh faces -----------------------------------------------------------

void Part3DPaneBase::BuildPartDisplayList(const PartInfoHandle &part, GLuint listId)
{
    FEMeshPartC *mesh = part ? part->mesh() : nullptr;
    const bool faceColours = m_d->faceColorsEnabled;
    if (!mesh || mesh->trianglesOnly) {
        glNewList(listId, GL_COMPILE);
        for (FEMeshFaceC *f = mesh ? mesh->firstFace : nullptr; f; f = f->next) {
            if (faceColours && f->faceInfo)
                applyFaceInfo(f->faceInfo.data());
            DrawMeshFaceMustBeTriangle(f, part);
        }
        glEndList();
        return;
    }
    // Polygons with holes go through the triangulation before the list opens.
    FEMeshTriangleCollectorC triangles(qMax(16, mesh->faceCount() * 2));
    mesh->triangulateToCollector(&triangles);
    glNewList(listId, GL_COMPILE);
    for (const FEMeshTriangleC *t : triangles.triangles()) {
        if (faceColours && t->faceInfo)
            applyFaceInfo(t->faceInfo.data());
        DrawStoredTriangle(t, part);
    }
    glEndList();
}

void Part3DPaneBase::DrawMeshFaceMustBeTriangle(const FEMeshFaceC *face, const PartInfoHandle &part)
{
    const FEMeshLoopC *loop = face->firstLoop;
    if (!loop || loop->next) {
        MZCOM_LOG(s_paneLog, 10000, QStringLiteral("Face should only be a triangle, but has holes."));
        return;
    }
    const FEMeshHalfEdgeC *first = loop->halfEdge;
    if (!first) {
        MZCOM_LOG(s_paneLog, 10000, QStringLiteral("Face is empty."));
        return;
    }
    vectorC3d positions[3];
    vectorC3d normals[3];
    const FEMeshHalfEdgeC *he = first;
    int taken = 0;
    do {
        positions[taken] = widen(he->vertex->position);
        normals[taken] = widen(he->normal);
        ++taken;
        he = he->next;
    } while (taken < 3 && he && he != first);
    if (he && he != first) {
        MZCOM_LOG(s_paneLog, 10000, QStringLiteral("Face should only be a triangle, but has more than three edges."));
        return;
    }
    emitTriangle(positions, normals, part);
}

void Part3DPaneBase::DrawStoredTriangle(const FEMeshTriangleC *triangle, const PartInfoHandle &part)
{
    vectorC3d positions[3];
    vectorC3d normals[3];
    for (int k = 0; k < 3; ++k) {
        positions[k] = triangle->positions[k]->point();
        normals[k] = triangle->normals[k]->point();
    }
    emitTriangle(positions, normals, part);
}

void Part3DPaneBase::emitTriangle(const vectorC3d *positions, const vectorC3d *normals, const PartInfoHandle &part)
{
    // The normal that texturing decides with comes from the corners, not
    // from the face's stored normal.
    vectorC3d n = (positions[0] - positions[1]).cross(positions[2] - positions[1]);
    const double length = n.length();
    if (length != 0.0)
        n = n / length;
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 3; ++k)
        emitCorner(positions[k], normals[k], n, part);
    glEnd();
}

void Part3DPaneBase::emitCorner(const vectorC3d &position, const vectorC3d &normal, const vectorC3d &,
                                const PartInfoHandle &)
{
    glNormal3d(normal.x, normal.y, normal.z);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(GLfloat(position.x), GLfloat(position.y), GLfloat(position.z));
}

void Part3DPaneBase::DrawMeshFaceTessellated(const FEMeshFaceC *face, const PartInfoHandle &)
{
    GLUtesselator *tess = gluNewTess();
    if (!tess)
        return;
    setTessellatorCallbacks(tess);
    std::deque<TessVertex> &store = tessStore();
    std::size_t index = 0;
    gluBeginPolygon(tess);
    for (const FEMeshLoopC *loop = face->firstLoop; loop; loop = loop->next) {
        gluNextContour(tess, GLU_UNKNOWN);
        forEachHalfEdge(loop, [&](const FEMeshHalfEdgeC *he) {
            if (index == store.size())
                store.resize(store.size() + TessStoreGrowth);
            TessVertex &v = store[index++];
            const FEMeshFloat3 &p = he->vertex->position;
            v.position[0] = p.x;
            v.position[1] = p.y;
            v.position[2] = p.z;
            v.normal[0] = he->normal.x;
            v.normal[1] = he->normal.y;
            v.normal[2] = he->normal.z;
            v.uv[0] = 0.0;
            v.uv[1] = 0.0;
            gluTessVertex(tess, v.position, &v);
        });
    }
    gluEndPolygon(tess);
    gluDeleteTess(tess);
}

// --- Scene bounds and view reset ------------------------------------------

namespace {

struct RunningBox
{
    vectorC3d min;
    vectorC3d max;
    bool started = false;

    void grow(const vectorC3d &p)
    {
        if (!started) {
            min = max = p;
            started = true;
            return;
        }
        for (int k = 0; k < 3; ++k) {
            min[k] = qMin(min[k], p[k]);
            max[k] = qMax(max[k], p[k]);
        }
    }
    double diagonal() const { return (max - min).length(); }
};

} // namespace

void Part3DPaneBase::updateSceneBounds()
{
    vectorC3d extraMin, extraMax;
    extraContentBounds(extraMin, extraMax);
    const bool extraPresent = !sameCorner(extraMin, vectorC3d(1e300, 1e300, 1e300))
                              && !sameCorner(extraMax, vectorC3d(-1e300, -1e300, -1e300));

    const PartInfoList parts = m_d->parts;
    auto run = [&](bool meshBounds) {
        RunningBox box;
        if (extraPresent) {
            box.min = extraMin;
            box.max = extraMax;
            box.started = true;
        }
        for (const PartInfoHandle &p : parts) {
            if (!p->visible || (p->effectiveTransparency() == 1.0 && !p->fading))
                continue;
            for (const matrixC4x4 &m : std::as_const(p->placements)) {
                vectorC3d lo, hi;
                if (!(meshBounds ? p->meshBox(lo, hi) : p->partBox(lo, hi)))
                    continue;
                for (int c = 0; c < 8; ++c) {
                    const vectorC3d corner((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
                    box.grow(m.transformPoint(corner));
                }
            }
        }
        return box;
    };

    const RunningBox scene = run(true);
    if (!scene.started || scene.min.x < -1e20 || scene.diagonal() < 1e-18) {
        m_d->sceneMin = m_d->defaultMin;
        m_d->sceneMax = m_d->defaultMax;
    } else {
        m_d->sceneMin = scene.min;
        m_d->sceneMax = scene.max;
    }
    const RunningBox model = run(false);
    if (!model.started || model.min.x < -1e20 || scene.diagonal() < 1e-18 || model.diagonal() < 1e-18) {
        m_d->modelMin = m_d->sceneMin;
        m_d->modelMax = m_d->sceneMax;
    } else {
        m_d->modelMin = model.min;
        m_d->modelMax = model.max;
    }
    m_d->sceneSize = float((m_d->sceneMax - m_d->sceneMin).length() / 17.0);
}

void Part3DPaneBase::resetView()
{
    Part3DPaneViewData *v = m_view;
    v->panX = 0.0f;
    v->panY = 0.0f;
    v->zoom = 50.0f;
    m_d->windowZoom = 50.0f;
    m_d->savedZoom = 50.0f;
    v->centreX = v->centreY = v->centreZ = 0.0f;
    v->printResolution = 75;
    m_d->viewAnimationRunning = false;
    m_d->fadeRunning = false;
    m_d->rotationAnimated = false;
    if (v->cutPanel && v->cutPanel->isEnabled())
        v->cutPanel->disable();
    m_d->cutDistancesInitialised = false;
    v->cut = CutSpec{0, -1, 0.0};
    m_d->selectedPartIds.clear();
}
