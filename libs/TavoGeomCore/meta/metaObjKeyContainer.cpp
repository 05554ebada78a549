#include "TavoGeomCore/meta/metaObjKeyContainer.h"

int metaObjKeyContainerC::removeAtKey(const mzComStringC &key, int index)
{
    return removeChildKeyNr(index, key) ? 1 : 0;
}
