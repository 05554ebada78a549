#pragma once
// Tool bodies: places of a reference at which another part is inserted (a
// hole that takes a screw, a seat that takes a bearing). A tool body keeps
// its own copy of the class instance that declares it and reads its link
// data from that copy's properties.

#include "TavoGeomCore/asskernel/AssRefItemC.h"
#include "TavoGeomCore/schema/mRCClass.h"

class AssRefToolBodyC : public AssRefBaseC
{
public:
    AssRefToolBodyC(AssRefItemC *owner, const QString &className, const QString &instanceName,
                    const QString &description);
    ~AssRefToolBodyC() override;

    int getKind() const override { return KindToolBody; }

    AssRefItemC *owner() const { return m_owner; }
    // The reference inserted here, or null; not owned. Setting it links the
    // reference back to this tool body.
    AssRefItemC *inserted() const { return m_inserted; }
    void setInserted(AssRefItemC *reference);

    const QString &className() const { return m_className; }
    const QString &instanceName() const { return m_instanceName; }
    const QString &description() const { return m_description; }
    const QString &ownerClassName() const { return m_ownerClassName; }
    void setOwnerClassName(const QString &name) { m_ownerClassName = name; }

    // Takes a deep copy: later changes on either side stay apart.
    void takeClassInstance(const mRCClassInstanceC &instance);
    const mRCClassInstanceC &classInstance() const { return m_classInstance; }
    // The connection-point name on the inserted reference (the "EXPR" of
    // the class instance's property "CPNameInsert"); empty when not given.
    QString getInsertPointName() const;

    int flip() const { return m_flip; }
    double rotate() const { return m_rotate; }
    double translate() const { return m_translate; }
    double tilt() const { return m_tilt; }
    double swivel() const { return m_swivel; }

private:
    AssRefItemC *m_owner;
    AssRefItemC *m_inserted = nullptr;
    QString m_className;
    QString m_instanceName;
    QString m_description;
    QString m_ownerClassName;
    int m_flip = 0;
    double m_rotate = 0.0;
    double m_translate = 0.0;
    double m_tilt = 0.0;
    double m_swivel = 0.0;
    mRCClassInstanceC m_classInstance;
};
