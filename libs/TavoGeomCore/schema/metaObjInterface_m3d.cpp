// Registration of the m3d classes with the registries of the interfaces
// through which generic code calls them: the geometric operations
// (m3dGeomOpBaseC), the document operations (m3dDocumentC) and the feature
// operations (m3dFeatGenC).

#include "TavoGeomCore/schema/m3dAsm.h"
#include "TavoGeomCore/schema/m3dConnPoint.h"
#include "TavoGeomCore/schema/m3dFeatDrilling.h"
#include "TavoGeomCore/schema/m3dMate.h"
#include "TavoGeomCore/schema/m3dPart.h"

class metaObjInterface__m3d_C
{
public:
    metaObjInterface__m3d_C();
};

// Each helper is built once per process, also when a second instance of
// the class is constructed.
metaObjInterface__m3d_C::metaObjInterface__m3d_C()
{
    metaInterfaceRegistry **geomOp = &m3dGeomOpBaseC::registry();
    metaInterfaceRegistry **document = &m3dDocumentC::registry();
    metaInterfaceRegistry **feature = &m3dFeatGenC::registry();
    static metaObjectInterfaceHlpT<m3dAsmC> _i_m3dGeomOpBaseC_m3dAsmC_hlpC(geomOp, 5);
    static metaObjectInterfaceHlpT<m3dMemberC> _i_m3dGeomOpBaseC_m3dMemberC_hlpC(geomOp, 5);
    static metaObjectInterfaceHlpT<m3dConnPointC> _i_m3dGeomOpBaseC_m3dConnPointC_hlpC(geomOp, 5);
    static metaObjectInterfaceHlpT<m3dAsmC> _i_m3dDocumentC_m3dAsmC_hlpC(document, 5);
    static metaObjectInterfaceHlpT<m3dMateTransZC> _i_m3dGeomOpBaseC_m3dMateTransZC_hlpC(geomOp, 5);
    static metaObjectInterfaceHlpT<m3dMatesC> _i_m3dGeomOpBaseC_m3dMatesC_hlpC(geomOp, 5);
    static metaObjectInterfaceHlpT<m3dPartItemsC> _i_m3dGeomOpBaseC_m3dPartItemsC_hlpC(geomOp, 6);
    static metaObjectInterfaceHlpT<m3dPartC> _i_m3dDocumentC_m3dPartC_hlpC(document, 5);
    static metaObjectInterfaceHlpT<m3dPartC> _i_m3dGeomOpBaseC_m3dPartC_hlpC(geomOp, 5);
    static metaObjectInterfaceHlpT<m3dToolDocumentC> _i_m3dGeomOpBaseC_m3dToolDocumentC_hlpC(geomOp, 5);
    static metaObjectInterfaceHlpT<m3dToolDocumentsC> _i_m3dGeomOpBaseC_m3dToolDocumentsC_hlpC(geomOp, 4);
    static metaObjectInterfaceHlpT<m3dBoundingBoxC> _i_m3dGeomOpBaseC_m3dBoundingBoxC_hlpC(geomOp, 4);
    static metaObjectInterfaceHlpT<m3dFeatDrillingC> _i_m3dGeomOpBaseC_m3dFeatDrillingC_hlpC(geomOp, 5);
    static metaObjectInterfaceHlpT<m3dFeatBaseC> _i_m3dFeatGenC_m3dFeatBaseC_hlpC(feature, 6);
    static metaObjectInterfaceHlpT<m3dFeatCutC> _i_m3dFeatGenC_m3dFeatCutC_hlpC(feature, 6);
}

namespace {
metaObjInterface__m3d_C s_m3dInterfaces;
}
