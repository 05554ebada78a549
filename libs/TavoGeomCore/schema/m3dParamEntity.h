#pragma once
// The common base of the parametric schema's entities (models, instances,
// attributes, features, annotations and their instances). Every entity is a
// view on one node of a parametric document; entities point at each other by
// position in the document's containers, either in a single int attribute
// or in a list of ints like the annotation instance references below.

#include "TavoGeomCore/schema/m3dGeomOpBase.h"

// The ids (positions in the document's annotation instances) of the
// annotation instances that belong to an entity.
class m3dParamAnnotationInstanceReferencesC : public metaObjListValContainerT<int>
{
    META_OBJECT_CLASS(m3dParamAnnotationInstanceReferencesC, metaObjListValContainerT<int>, "PANNOIREFS")
};

class m3dParamEntityC : public m3dGeomOpBaseC
{
    META_OBJECT_CONSTRUCTORS(m3dParamEntityC, m3dGeomOpBaseC)

    // An entity without geometry of its own ignores both; classes that hold
    // geometry or own instances override them.
    int scale(double factor) override;
    int transform(const double m[16]) override;

    // The annotation instance references; the list is added when missing.
    m3dParamAnnotationInstanceReferencesC objAnnotationInstanceReferences();
    // The number of references; adds the list when missing, like the accessor.
    int countAnnotationInstances();
    // The id at i, cut toward zero; 0 when there is no i-th reference.
    int annotationInstanceRef(int i);
    // Appends the id as the last reference; 1.
    int addAnnotationInstanceRef(int id);
};
