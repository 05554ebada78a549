#include "TavoGeomCoreGui/part3dview/part3dpanebase.h"
#include "TavoGeomCoreGui/part3dview/part3dpanebase_p.h"

#include "TavoGeomCore/meshlib/FEMeshFaceInfoColorC.h"
#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSignalSpy>

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A pane on an offscreen context, recording the calls of its hooks.
class TestPane : public Part3DPaneBase
{
public:
    TestPane() : Part3DPaneBase(64, 64)
    {
        m_surface.create();
        m_context.create();
        initPrivate();
    }

    QOpenGLContext *GetGLContext() override { return &m_context; }
    QSurface *GetGLSurface() override { return &m_surface; }

    void forgetMeasurements(const PartInfoHandle &part) override { forgotten.append(part.data()); }
    void extraContentBounds(vectorC3d &min, vectorC3d &max) override
    {
        min = extraMin;
        max = extraMax;
    }
    void applyFaceInfo(FEMeshFaceInfoI *) override { ++faceInfoCalls; }
    void updatePartInfo(const PartInfoHandle &) override { ++compiles; }

    QList<PartInfoBaseC *> forgotten;
    vectorC3d extraMin{1e300, 1e300, 1e300};
    vectorC3d extraMax{-1e300, -1e300, -1e300};
    int faceInfoCalls = 0;
    int compiles = 0;

private:
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
};

struct Feedback
{
    int triangles = 0;
    int vertices = 0;
    double area = 0; // in window units of a 1:1 ortho view
};

// Replays what draw() emits in feedback mode under an ortho view of
// [-50, 50]^3 on a 100 x 100 viewport, so window units equal model units.
template <class Draw>
Feedback feedbackOf(Draw draw)
{
    std::vector<GLfloat> buffer(1 << 16);
    glViewport(0, 0, 100, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-50, 50, -50, 50, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint n = glRenderMode(GL_RENDER);
    Feedback f;
    EXPECT_GE(n, 0) << "feedback buffer overflow";
    for (GLint i = 0; i < n;) {
        EXPECT_EQ(GLint(buffer[i]), GL_POLYGON_TOKEN);
        const int count = int(buffer[i + 1]);
        const GLfloat *v = &buffer[i + 2];
        if (count == 3)
            ++f.triangles;
        f.vertices += count;
        double twice = 0;
        for (int k = 0; k < count; ++k) {
            const GLfloat *a = v + 3 * k;
            const GLfloat *b = v + 3 * ((k + 1) % count);
            twice += double(a[0]) * b[1] - double(b[0]) * a[1];
        }
        f.area += std::fabs(twice) / 2;
        i += 2 + 3 * count;
    }
    return f;
}

Feedback feedbackOfList(GLuint list)
{
    return feedbackOf([list] { glCallList(list); });
}

// A 4 x 4 square in z = 0 with a 2 x 2 square hole: area 12.
void addSquareWithHole(FEMeshPartC &mesh, FEMeshFaceInfoI *info = nullptr)
{
    mesh.CreateFace({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {0, 0, 1}, info, 15.0f, 0);
    mesh.addHole({{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}});
    mesh.finishFace();
}

refHandle<PartInfoBaseC> meshPart(FEMeshPartC *mesh)
{
    return refHandle<PartInfoBaseC>(new MeshInfoC(refHandle<FEMeshPartC>(mesh)));
}

refHandle<PartInfoBaseC> triangleMeshPart()
{
    auto *mesh = new FEMeshPartC;
    mesh->addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    mesh->trianglesOnly = true;
    return meshPart(mesh);
}

} // namespace

TEST(Part3DPaneBase, RecordsLiveFromInitPrivateToReleaseResources)
{
    class Offscreen : public Part3DPaneBase
    {
    public:
        Offscreen() : Part3DPaneBase(32, 32) {}
        void forgetMeasurements(const PartInfoHandle &) override {}
        void extraContentBounds(vectorC3d &, vectorC3d &) override {}
        void applyFaceInfo(FEMeshFaceInfoI *) override {}
    } pane;
    EXPECT_EQ(pane.paneData(), nullptr);
    EXPECT_EQ(pane.viewData(), nullptr);

    pane.initPrivate();
    const Part3DPaneBasePrivate *d = pane.paneData();
    const Part3DPaneViewData *v = pane.viewData();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(v, nullptr);
    // No "Settings3DPane" of the user: stereo values 0.
    EXPECT_EQ(d->stereoBase, 0.0f);
    EXPECT_EQ(d->stereoParallax, 0.0f);
    EXPECT_EQ(d->sceneMin, vectorC3d(-50, -50, -50));
    EXPECT_EQ(d->modelMax, vectorC3d(50, 50, 50));
    EXPECT_EQ(d->shadowTexture, GLuint(-1));
    EXPECT_FLOAT_EQ(d->hiddenAlpha, 0.3f);
    EXPECT_TRUE(d->animationEnabled);
    // The reset ran: zoom 50, print resolution 75, cut off with sign -1.
    EXPECT_EQ(v->zoom, 50.0f);
    EXPECT_EQ(d->windowZoom, 50.0f);
    EXPECT_EQ(v->printResolution, 75);
    EXPECT_EQ(v->cut.axis, 0);
    EXPECT_EQ(v->cut.sign, -1);
    EXPECT_TRUE(pane.isEmpty());

    // Without panels the teardown takes no GL lock (there is no context).
    pane.releaseResources();
    EXPECT_EQ(pane.paneData(), nullptr);
    EXPECT_EQ(pane.viewData(), nullptr);
    pane.releaseResources();
    EXPECT_EQ(pane.OpenGLLockCount(), 0);
}

TEST(Part3DPaneBase, PartListSharesOneDisplayListPerMesh)
{
    TestPane pane;
    QSignalSpy changed(&pane, &Part3DPaneBase::view3dChanged);
    const PartInfoHandle a = triangleMeshPart();
    const PartInfoHandle b = triangleMeshPart();
    const PartInfoHandle c = triangleMeshPart();

    ASSERT_TRUE(pane.addPart(a, matrixC4x4(), PColor(1, 0, 0, 0.4f), 7, 1, false));
    EXPECT_GT(a->displayList, 0);
    EXPECT_EQ(pane.compiles, 1);
    EXPECT_NEAR(a->presetTransparency, 0.4, 1e-6);
    EXPECT_EQ(a->transparency, 1.0); // hidden until shown
    EXPECT_FALSE(a->visible);
    EXPECT_EQ(a->placements.size(), 1);
    EXPECT_EQ(a->currentColor.alphaF(), 0.0f);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(pane.forgotten.size(), 1);
    EXPECT_EQ(pane.forgotten[0], nullptr);

    // Same mesh id: takes the list and the looks of its sibling, compiles nothing.
    ASSERT_TRUE(pane.addPart(b, matrixC4x4(), PColor(0, 1, 0, 0.9f), 7, 2, false));
    EXPECT_EQ(b->displayList, a->displayList);
    EXPECT_EQ(pane.compiles, 1);
    EXPECT_NEAR(b->presetTransparency, 0.4, 1e-6);
    EXPECT_EQ(b->baseColor.redF(), 1.0f);

    // A taken id is refused and leaves the record untouched.
    EXPECT_FALSE(pane.addPart(c, matrixC4x4(), PColor(0, 0, 1, 0), 8, 2, false));
    EXPECT_EQ(c->partId, 0);
    EXPECT_TRUE(c->placements.isEmpty());
    ASSERT_TRUE(pane.addPart(c, matrixC4x4(), PColor(0, 0, 1, 0), 8, 3, false));
    EXPECT_NE(c->displayList, a->displayList);
    EXPECT_EQ(pane.compiles, 2);
    EXPECT_EQ(pane.OpenGLLockCount(), 0);

    EXPECT_EQ(pane.partName(2), b);
    EXPECT_FALSE(pane.partName(99));
    EXPECT_EQ(pane.firstPartName(), a);
    const PartInfoList parts = pane.getParts();
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[2], c);

    // Dirty lists are compiled again into their names.
    const int nameA = a->displayList;
    pane.invalidateDisplayLists();
    EXPECT_EQ(pane.compiles, 2);
    pane.prepareDisplayLists();
    EXPECT_EQ(a->displayList, nameA);
    EXPECT_FALSE(a->displayListDirty);
    EXPECT_FALSE(b->displayListDirty);
    EXPECT_EQ(pane.compiles, 5); // every dirty part, sharers included

    // Removing one of two sharers keeps the list for the other.
    pane.forgotten.clear();
    pane.removePart(1, false);
    ASSERT_EQ(pane.forgotten.size(), 1);
    EXPECT_EQ(pane.forgotten[0], a.data());
    EXPECT_FALSE(pane.partName(1));
    EXPECT_EQ(b->displayList, nameA);
    ASSERT_TRUE(pane.LockOpenGL());
    EXPECT_TRUE(glIsList(GLuint(nameA)));
    pane.UnlockOpenGL();

    // The last user deletes it.
    pane.removePart(2, false);
    ASSERT_TRUE(pane.LockOpenGL());
    EXPECT_FALSE(glIsList(GLuint(nameA)));
    pane.UnlockOpenGL();
    EXPECT_EQ(pane.getParts().size(), 1);
    pane.removePart(42, true); // unknown id: nothing
    EXPECT_EQ(pane.getParts().size(), 1);
}

TEST(Part3DPaneBase, DisplayListsHoldTheTessellatedSurface)
{
    TestPane pane;
    ASSERT_TRUE(pane.LockOpenGL()) << "no offscreen OpenGL context";

    // A polygon face with a hole goes through the triangle set: the list
    // covers exactly the ring.
    auto *polygons = new FEMeshPartC;
    addSquareWithHole(*polygons, new FEMeshFaceInfoColorC(PColor(1, 0, 0, 0)));
    const PartInfoHandle ring = meshPart(polygons);
    const GLuint list = glGenLists(1);
    pane.BuildPartDisplayList(ring, list);
    Feedback f = feedbackOfList(list);
    EXPECT_EQ(f.triangles, 8);
    EXPECT_EQ(f.vertices, 24);
    EXPECT_NEAR(f.area, 12.0, 1e-3);
    EXPECT_EQ(pane.faceInfoCalls, 0); // face colours are off

    pane.paneData()->faceColorsEnabled = true;
    pane.BuildPartDisplayList(ring, list);
    EXPECT_EQ(pane.faceInfoCalls, 8); // one per triangle of the face
    pane.paneData()->faceColorsEnabled = false;

    // The same face drawn on its own through the GLU tessellator.
    f = feedbackOf([&] { pane.DrawMeshFaceTessellated(polygons->firstFace, PartInfoHandle()); });
    EXPECT_NEAR(f.area, 12.0, 1e-3);
    EXPECT_GE(f.triangles, 8);

    // Triangles-only meshes skip faces that are not triangles.
    auto *soup = new FEMeshPartC;
    soup->addTriangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    soup->CreateFace({{10, 0, 0}, {12, 0, 0}, {12, 2, 0}, {10, 2, 0}}, {0, 0, 1}, nullptr, 15.0f, 0);
    soup->finishFace();
    addSquareWithHole(*soup);
    soup->addTriangle({20, 0, 0}, {23, 0, 0}, {20, 3, 0});
    soup->trianglesOnly = true;
    pane.BuildPartDisplayList(meshPart(soup), list);
    f = feedbackOfList(list);
    EXPECT_EQ(f.triangles, 2);
    EXPECT_NEAR(f.area, 2.0 + 4.5, 1e-4);

    // A part without mesh still gets a closed, empty list.
    pane.BuildPartDisplayList(PartInfoHandle(), list);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(feedbackOfList(list).vertices, 0);

    glDeleteLists(list, 1);
    pane.UnlockOpenGL();
}

TEST(Part3DPaneBase, SceneBoundsFollowTheShownInstances)
{
    TestPane pane;
    Part3DPaneBasePrivate *d = pane.paneData();

    // Nothing shown: the fallback box.
    pane.updateSceneBounds();
    EXPECT_EQ(d->sceneMin, vectorC3d(-50, -50, -50));
    EXPECT_NEAR(d->sceneSize, std::sqrt(3.0 * 100 * 100) / 17, 1e-4);

    // A unit triangle placed twice, 100 apart along x.
    const PartInfoHandle p = triangleMeshPart();
    ASSERT_TRUE(pane.addPart(p, matrixC4x4(), PColor(0.5f, 0.5f, 0.5f, 0), 1, 1, true));
    matrixC4x4 right, left;
    right.setTranslation(vectorC3d(100, 0, 0));
    left.setTranslation(vectorC3d(-100, 0, 0));
    p->placements = {right, left};

    struct Case
    {
        bool visible;
        double transparency;
        bool fading;
        bool counts;
    };
    const Case cases[] = {
        {false, 0.0, false, false}, // hidden
        {true, 1.0, false, false},  // invisible by transparency
        {true, 1.0, true, true},    // fading in
        {true, 0.3, false, true},
    };
    for (const Case &c : cases) {
        p->visible = c.visible;
        p->transparency = c.transparency;
        p->fading = c.fading;
        pane.updateSceneBounds();
        if (c.counts) {
            EXPECT_EQ(d->sceneMin, vectorC3d(-100, 0, 0));
            EXPECT_EQ(d->sceneMax, vectorC3d(101, 1, 0));
            EXPECT_EQ(d->modelMax, vectorC3d(101, 1, 0));
        } else {
            EXPECT_EQ(d->sceneMin, d->defaultMin);
            EXPECT_EQ(d->sceneMax, d->defaultMax);
        }
    }

    // Extra content joins the box.
    pane.extraMin = vectorC3d(0, -5, -5);
    pane.extraMax = vectorC3d(1, 0, 3);
    pane.updateSceneBounds();
    EXPECT_EQ(d->sceneMin, vectorC3d(-100, -5, -5));
    EXPECT_EQ(d->sceneMax, vectorC3d(101, 1, 3));
    pane.extraMin = vectorC3d(1e300, 1e300, 1e300);
    pane.extraMax = vectorC3d(-1e300, -1e300, -1e300);

    // A point-like part: both runs fall back.
    auto *dot = new FEMeshPartC;
    dot->addTriangle({3, 3, 3}, {3, 3, 3}, {3, 3, 3});
    const PartInfoHandle q = meshPart(dot);
    ASSERT_TRUE(pane.addPart(q, matrixC4x4(), PColor(0, 0, 0, 0), 2, 2, false));
    p->visible = false;
    q->visible = true;
    q->transparency = 0;
    d->defaultMin = vectorC3d(-1, -2, -3);
    d->defaultMax = vectorC3d(1, 2, 3);
    pane.updateSceneBounds();
    EXPECT_EQ(d->sceneMin, d->defaultMin);
    EXPECT_EQ(d->modelMax, d->defaultMax);

    // Removing a shown part with the update drops it from the box.
    p->visible = true;
    pane.updateSceneBounds();
    EXPECT_EQ(d->sceneMin.x, -100);
    pane.removePart(1, true);
    EXPECT_EQ(d->sceneMin, d->defaultMin);
}

TEST(Part3DPaneBase, ResetViewRestoresTheStartValuesOnly)
{
    TestPane pane;
    Part3DPaneBasePrivate *d = pane.paneData();
    Part3DPaneViewData *v = pane.viewData();
    matrixC4x4 turned;
    turned.setTranslation(vectorC3d(1, 2, 3));
    v->viewMatrix = turned;
    v->panX = 4;
    v->zoom = 9;
    v->centreZ = 7;
    v->printResolution = 300;
    v->cut = CutSpec{2, 1, 12.5};
    d->cutDistancesInitialised = true;
    d->fadeRunning = true;
    d->viewAnimationRunning = true;
    d->selectedPartIds = {3, 4};
    d->sceneMin = vectorC3d(-1, -1, -1);

    pane.resetView();
    EXPECT_EQ(v->panX, 0.0f);
    EXPECT_EQ(v->zoom, 50.0f);
    EXPECT_EQ(v->centreZ, 0.0f);
    EXPECT_EQ(v->printResolution, 75);
    EXPECT_EQ(v->cut.axis, 0);
    EXPECT_EQ(v->cut.sign, -1);
    EXPECT_EQ(v->cut.distance, 0.0);
    EXPECT_FALSE(d->cutDistancesInitialised);
    EXPECT_FALSE(d->fadeRunning);
    EXPECT_FALSE(d->viewAnimationRunning);
    EXPECT_TRUE(d->selectedPartIds.isEmpty());
    // View matrix and scene box stay.
    EXPECT_EQ(v->viewMatrix.transformPoint(vectorC3d(0, 0, 0)), vectorC3d(1, 2, 3));
    EXPECT_EQ(d->sceneMin, vectorC3d(-1, -1, -1));
}
