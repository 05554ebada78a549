#pragma once
// Annotation sets of a part or a feature ("ANNOTATIONSETS"): lists of face,
// edge, point and thread annotations. A thread annotation holds its thread
// specification as the only child of "ANNOTATIONTHREADSPEC"; the kind of
// specification is the key of that child.

#include "TavoGeomCore/meta/metaObjListContainer.h"
#include "TavoGeomCore/schema/m3dGeomOpBase.h"

class m3dAnnotationThreadSpecificationC : public m3dGeomOpBaseC
{
    META_OBJECT_CONSTRUCTORS(m3dAnnotationThreadSpecificationC, m3dGeomOpBaseC)

    META_ATTR_DOUBLE(THLEN)
    META_ATTR_DOUBLE(THDIA)
    META_ATTR_DOUBLE(THPITCH)
    // The diameter of the feature the thread is on.
    META_ATTR_DOUBLE(THFEATDIA)

    // THFEATDIA read without adding it; false when it is absent or no number.
    bool featureDiameter(double &value) const;
};

class m3dAnnotationCylinderThreadSpecificationC : public m3dAnnotationThreadSpecificationC
{
    META_OBJECT_CLASS(m3dAnnotationCylinderThreadSpecificationC, m3dAnnotationThreadSpecificationC,
                      "ANNOTATIONCYLTHREADSPEC")
};

class m3dAnnotationConicThreadSpecificationC : public m3dAnnotationThreadSpecificationC
{
    META_OBJECT_CLASS(m3dAnnotationConicThreadSpecificationC, m3dAnnotationThreadSpecificationC,
                      "ANNOTATIONCONTHREADSPEC")
};

// Holds one specification of any kind as its first child.
class m3dAnnotationThreadSpecificationContainerC : public m3dGeomOpBaseC
{
    META_OBJECT_CLASS(m3dAnnotationThreadSpecificationContainerC, m3dGeomOpBaseC, "ANNOTATIONTHREADSPEC")

    m3dAnnotationThreadSpecificationC specification() const
    {
        return m3dAnnotationThreadSpecificationC(node() ? node()->firstChild : nullptr, false);
    }
};

class m3dAnnotationC : public m3dGeomOpBaseC
{
    META_OBJECT_CONSTRUCTORS(m3dAnnotationC, m3dGeomOpBaseC)
};

class m3dAnnotationThreadC : public m3dAnnotationC
{
    META_OBJECT_CLASS(m3dAnnotationThreadC, m3dAnnotationC, "ANNOTATIONTHREAD")

    META_CHILD(ANNOTATIONTHREADSPEC, m3dAnnotationThreadSpecificationContainerC)
    // The specification node; a view without node when there is none. Adds nothing.
    m3dAnnotationThreadSpecificationC specification() const;
};

// A list of annotations.
class m3dAnnotationSetC : public metaObjListObjectCommonBaseTemplateC<m3dAnnotationC>
{
public:
    using metaObjListObjectCommonBaseTemplateC<m3dAnnotationC>::metaObjListObjectCommonBaseTemplateC;
};

class m3dAnnotationSetThreadC : public m3dAnnotationSetC
{
    META_OBJECT_CLASS(m3dAnnotationSetThreadC, m3dAnnotationSetC, "ANNOTATIONSETTHREAD")

    m3dAnnotationThreadC threadAt(int index) const { return m3dAnnotationThreadC(nodeAt(index), false); }
};

class m3dAnnotationSetsC : public metaObjListObjectCommonBaseTemplateC<m3dAnnotationSetC>
{
    META_OBJECT_CLASS(m3dAnnotationSetsC, metaObjListObjectCommonBaseTemplateC<m3dAnnotationSetC>,
                      "ANNOTATIONSETS")

    // The thread annotation set; a view without node when there is none.
    // Adds nothing.
    m3dAnnotationSetThreadC threadSet() const
    {
        return m3dAnnotationSetThreadC(findChild(m3dAnnotationSetThreadC::classKey()), false);
    }
};
