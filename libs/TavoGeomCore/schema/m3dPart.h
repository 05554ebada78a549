#pragma once
// The part document ("PART"). Its features, sketches, connection points,
// cosmetic drawings and annotations are classes of their own, reached
// through the geometric registry by their keys; the part passes scaling
// and transforming on to them.

#include "TavoGeomCore/schema/m3dDocument.h"

class m3dPartDetailLevelC;

class m3dPartC : public m3dDocumentC
{
    META_OBJECT_CLASS(m3dPartC, m3dDocumentC, "PART")

    META_CHILD(PARTATTR, m3dPartAttrC)
    META_CHILD(PARTPREFS, m3dPartDocPrefsC)
    META_CHILD(RGBCOLOR, m3dColorRGBC)
    // The name of the native part file.
    META_ATTR_STR(NAME3DB)
    META_CHILD(GEOMREPS, m3dGeomRepresentationsC)
    // The detail levels, added empty when absent.
    m3dPartDetailLevelC objPartLod();

    // The part's own content without its tool documents; 1.0 changes nothing.
    void scaleContent(double factor);

    // The content, then the tool documents (also for 1.0); 1.
    int scale(double factor) override;
    // The features, then the other geometric children that are present; 1.
    int transform(const double m[16]) override;
    metaTreePtrListC collectPartNodes() override;
    metaTreePtrListC collectDocumentNodes() override { return collectPartNodes(); }
    // With withToolDocuments the tool documents are rescaled by the same
    // factor; their own UNITBASE stays.
    void setUnitBase(double unitBase, bool withToolDocuments) override;
    m3dDocAttrC attributes() override { return objPARTATTR(); }
    m3dDocPrefsC preferences() override { return objPARTPREFS(); }
};
