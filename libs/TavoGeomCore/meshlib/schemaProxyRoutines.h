#pragma once
// Small routines that the schema and proxy layers share: key tests of the
// native-document schema on bare node handles, the key of a parametric
// entity's annotation instance references, and a late-bound call with three
// integer arguments.

#include "TavoGeomCore/meta/metaTreeNode.h"
#include "TavoCore/mzcom/mzComDispatch.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/mzComVariant.h"

// "DOCUMENT": the root of checkin, checkout and upgrade documents.
mzComStringC keyDOCUMENT();
// "CHECKINOUT": the native document header.
mzComStringC keyCHECKINOUT();
// "PANNOIREFS": the annotation instance references of a parametric entity.
mzComStringC keyPANNOIREFS();

// True when the node is a name token whose text is exactly the key
// (case-sensitive); false for a null handle and for string or value tokens.
bool isKeyDOCUMENT(metaTreePtrT node);
bool isKeyCHECKINOUT(metaTreePtrT node);

// Calls the method of the target with the three integers as arguments. An
// empty target gives an empty result and leaves "Empty Object" / "Dispatch
// Call" as the thread's last error; a failing method's error is traced.
mzComVariantC invokeDispatchMethod(mzIDispatchC &target, const mzComStringC &method, int first, int second,
                                   int third);
