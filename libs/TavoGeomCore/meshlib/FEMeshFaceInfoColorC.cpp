#include "TavoGeomCore/meshlib/FEMeshFaceInfoColorC.h"

#include "TavoGeomCore/schema/mRCClass.h"

namespace S = metaTreeStore;

namespace {

void addComponent(mRCClassInstancePropertiesC &properties, const char *name, float component)
{
    mRCClassInstanceDoublePropertyC property(
            properties.append(mRCClassInstanceDoublePropertyC::classKey()).node(), false);
    const double value = component;
    property.NAME(mzComStringC(name));
    property.setVALUE(value);
    metaObjStrC(property.getOrAddChild(mzComStringC("EXPR")), false)
            .set(mzComStringC(QString::number(value, 'g', 6)));
}

} // namespace

FEMeshFaceInfoI *FEMeshFaceInfoColorC::clone() const
{
    return new FEMeshFaceInfoColorC(m_color);
}

QString FEMeshFaceInfoColorC::attributeText() const
{
    // The standalone nodes are owned by their views and freed with them.
    metaObjListStrContainerC list(S::newName(QStringLiteral("TMPLIST")), true);
    mRCClassInstancePropertiesC properties = mRCClassInstancePropertiesC::newNode(true);
    addComponent(properties, "R", m_color.redF());
    addComponent(properties, "G", m_color.greenF());
    addComponent(properties, "B", m_color.blueF());

    mRCClassInstanceC instance = mRCClassInstanceC::newNode(true);
    instance.NAME(mzComStringC("SYS_FaceAttributeColor"));
    instance.setRCIPL(properties);

    list.appendStringValue(instance.writeToString(true, 0));
    return list.writeToString(true, 0).toQString();
}
