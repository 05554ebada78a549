#pragma once
// The export of placed native references as project-shell check-out
// documents: a free-standing "CHECKINOUT" tree with one "DOCUMENT" per
// reference, its child references under "MEMBERS". The exporter of the
// assembly attaches the tree to the exported member.

#include "TavoGeomCore/asskernel/AssRecords.h"

#include "TavoGeomCore/meta/metaTreeNode.h"

class AssRefItemC;
class kFormDocCheckoutC;
class kFormMemberSetC;
class kFormVarDescSetBaseC;
class kFormVarValueSetBaseC;

// The root of a new tree; the caller owns it. Null for a reference that is
// not native.
metaTreePtrT exportNativeReference(AssRefItemC *reference);
void fillCheckoutDocument(kFormDocCheckoutC &document, AssRefItemC *reference);
void exportChildReferences(kFormMemberSetC &members, AssRefItemC *reference);
void writeVariableDescriptions(kFormVarDescSetBaseC &set, const AssVarRecordListT &list);
void writeVariableValues(kFormVarValueSetBaseC &set, const AssVarRecordListT &list);
