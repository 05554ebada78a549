#include "TavoGeomCore/asskernel/AssRefToolBodyC.h"

AssRefToolBodyC::AssRefToolBodyC(AssRefItemC *owner, const QString &className, const QString &instanceName,
                                 const QString &description)
    : m_owner(owner), m_className(className), m_instanceName(instanceName), m_description(description),
      m_classInstance(mRCClassInstanceC::newNode(true))
{
}

AssRefToolBodyC::~AssRefToolBodyC()
{
    if (m_inserted && m_inserted->link() == this)
        m_inserted->setLink(nullptr);
}

void AssRefToolBodyC::setInserted(AssRefItemC *reference)
{
    if (m_inserted && m_inserted->link() == this)
        m_inserted->setLink(nullptr);
    m_inserted = reference;
    if (reference)
        reference->setLink(this);
}

void AssRefToolBodyC::takeClassInstance(const mRCClassInstanceC &instance)
{
    m_classInstance = mRCClassInstanceC(instance.cloneNode(true), true);
}

QString AssRefToolBodyC::getInsertPointName() const
{
    mRCClassInstanceC instance(m_classInstance.node(), false);
    const mRCClassInstancePropertyC property = instance.findProperty(mzComStringC("CPNameInsert"), 1);
    const metaTreePtrT expression = property.findChild(mzComStringC("EXPR"));
    return expression ? metaObjStrC(expression, false).get().toQString() : QString();
}
