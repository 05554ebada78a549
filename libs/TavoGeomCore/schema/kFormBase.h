#pragma once
// The project-shell schema of native CAD documents: check-in, check-out,
// pool and upgrade documents with their variables and variants. This is
// the common base of its objects and the small lists they hold.

#include "TavoGeomCore/meta/metaObjKeyContainer.h"
#include "TavoGeomCore/meta/metaObjListContainer.h"

class kFormBaseC : public metaObjectC
{
    META_OBJECT_CONSTRUCTORS(kFormBaseC, metaObjectC)
};

// Lists of file and view names, texts in child order.
class kFormDocUsedFilesC : public metaObjListStrContainerC
{
    META_OBJECT_CLASS(kFormDocUsedFilesC, metaObjListStrContainerC, "USEDFILES")
};

class kFormDocWantFilesC : public metaObjListStrContainerC
{
    META_OBJECT_CLASS(kFormDocWantFilesC, metaObjListStrContainerC, "WANTFILES")
};

class kFormDocBitmapsFilesC : public metaObjListStrContainerC
{
    META_OBJECT_CLASS(kFormDocBitmapsFilesC, metaObjListStrContainerC, "BITMAPS")
};

class kFormDocViewNamesC : public metaObjListStrContainerC
{
    META_OBJECT_CLASS(kFormDocViewNamesC, metaObjListStrContainerC, "VIEWNAMES")
};

class kFormDocAutoCreateViewsC : public metaObjListStrContainerC
{
    META_OBJECT_CLASS(kFormDocAutoCreateViewsC, metaObjListStrContainerC, "TVAUTOCREATEBMPFROMVIEW")
};

// Red, green and blue as doubles.
class kFormColorRGBC : public metaObjPoint3dC
{
    META_OBJECT_CLASS(kFormColorRGBC, metaObjPoint3dC, "RGBCOLOR")
};
