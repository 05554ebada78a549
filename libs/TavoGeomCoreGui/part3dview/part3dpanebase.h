#pragma once
// The OpenGL pane every 3D view stands on. It keeps the pane's parts and
// compiles each part's mesh once into a display list (parts of one mesh share
// it), the scene boxes the camera and the backdrop are fitted to, and the
// view values that a reset puts back. The fixed-function drawing, panels and
// view operations build on the two records of part3dpanebase_p.h.

#include "TavoGeomCoreGui/rnpart3dview/PartInfoBaseC.h"
#include "TavoOpenGL/zoglpane.h"

#include <QList>

class FEMeshFaceC;
class FEMeshFaceInfoI;
class FEMeshTriangleC;
class Part3DPaneBasePrivate;
class Part3DPaneViewData;
class zSizer;

using PartInfoHandle = refHandle<PartInfoBaseC>;
using PartInfoList = QList<PartInfoHandle>;

// The cut of a pane: axis 0 none, 1 x, 2 y, 3 z; sign and distance along it.
struct CutSpec
{
    int axis = 0;
    int sign = 0;
    double distance = 0.0;
};

class Part3DPaneBase : public TavoOGLPane
{
    Q_OBJECT

public:
    // A pane without parent and without records, for off-screen rendering;
    // its owner calls initPrivate.
    Part3DPaneBase(int width, int height);
    Part3DPaneBase(QObject *parent, zSizer *sizer, int flags);
    ~Part3DPaneBase() override;

    // Creates and fills both records.
    void initPrivate();
    // Frees timer, parts, panels and records; safe to call twice.
    void releaseResources();

    Part3DPaneBasePrivate *paneData() const { return m_d; }
    Part3DPaneViewData *viewData() const { return m_view; }

    // Part list. Every walk works on a shared copy, so the list may change
    // while it is walked.
    bool addPart(const PartInfoHandle &part, const matrixC4x4 &placement, const PColor &colour, int meshId,
                 int partId, bool updateBounds);
    PartInfoHandle partName(int partId) const;
    void removePart(int partId, bool updateBounds);
    PartInfoList getParts() const;
    // The first part; an empty handle for an empty list.
    PartInfoHandle firstPartName() const;
    bool isEmpty() const;
    void appendPart(PartInfoBaseC *part);

    // Display lists: compiled lazily before drawing, shared by parts of one
    // mesh, recompiled into the same name when marked dirty.
    void compilePartList(const PartInfoHandle &part, GLuint listId);
    void preparePartList(const PartInfoHandle &part);
    void prepareDisplayLists();
    void invalidateDisplayLists();
    void recompilePart(int partId, bool updateBounds);

    // Emitters of a part's geometry; the caller has the context current and
    // a list open (or draws immediately).
    void BuildPartDisplayList(const PartInfoHandle &part, GLuint listId);
    void DrawMeshFaceMustBeTriangle(const FEMeshFaceC *face, const PartInfoHandle &part);
    void DrawStoredTriangle(const FEMeshTriangleC *triangle, const PartInfoHandle &part);
    // Any face with holes, through the GLU tessellator.
    void DrawMeshFaceTessellated(const FEMeshFaceC *face, const PartInfoHandle &part);

    // The scene box from the shown parts and the extra content, and the
    // model box from the parts' own geometry.
    virtual void updateSceneBounds();
    // Pan and centre 0, zoom 50, animations off, cut cleared, no selection.
    virtual void resetView();
    // Drops what refers to the part (all when the handle is empty).
    virtual void forgetMeasurements(const PartInfoHandle &part) = 0;
    // The box of content that is not a part; (1e300..-1e300) when none.
    virtual void extraContentBounds(vectorC3d &min, vectorC3d &max) = 0;
    // Emits the colour-list call of a face while its part is compiled.
    virtual void applyFaceInfo(FEMeshFaceInfoI *info) = 0;
    virtual void updatePartInfo(const PartInfoHandle &part);
    virtual void showMessage(const QString &text);

Q_SIGNALS:
    void view3dChanged();

private:
    void notifyPartsChanged(const PartInfoHandle &part);
    void emitCorner(const vectorC3d &position, const vectorC3d &normal, const vectorC3d &faceNormal,
                    const PartInfoHandle &part);
    void emitTriangle(const vectorC3d *positions, const vectorC3d *normals, const PartInfoHandle &part);

    Part3DPaneBasePrivate *m_d = nullptr;
    Part3DPaneViewData *m_view = nullptr;

public:
    // Mouse positions of the derived panes.
    int lastMouseX = 0;
    int lastMouseY = 0;
};
