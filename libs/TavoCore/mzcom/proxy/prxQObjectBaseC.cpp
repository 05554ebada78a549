#include "TavoCore/mzcom/proxy/prxQObjectBaseC.h"

#include "TavoCore/qt/PRecursiveMutex.h"

#include <QPointer>

namespace {
const proxyMemberInfoS s_noMembers[] = {{nullptr, 0, 0, nullptr}};
const proxyClassInfoS *const s_bases[] = {&proxyObjectC::s_classInfo, nullptr};
proxyAutoRegisterT<prxQObjectBaseC> s_register;
} // namespace

const proxyClassInfoS prxQObjectBaseC::s_classInfo = {"prxQObjectBaseC", &proxyCastSame, s_bases, s_noMembers,
                                                      nullptr,           0,              nullptr};

class prxQObjectBaseCPrivate : public PPrivateData<prxQObjectBaseC>
{
public:
    using PPrivateData::PPrivateData;

    // Under the lock.
    void dispose()
    {
        QObject *current = object.data();
        if (!current)
            return;
        if (ownership == prxQObjectBaseC::ownAlways
            || (ownership == prxQObjectBaseC::ownIfParentless && !current->parent()))
            current->deleteLater();
    }

    mutable PRecursiveMutex lock;
    QPointer<QObject> object;
    int ownership = prxQObjectBaseC::ownIfParentless;
};

namespace {

// Hands the object over without disposing of the previous one: the
// component model uses it on proxies it has just made.
class mzIQObjectHolderImplC : public mzComTearOffIfaceT<mzIQObjectHolder>
{
public:
    mzIQObjectHolderImplC(prxQObjectBaseC *owner, prxQObjectBaseCPrivate *d) : mzComTearOffIfaceT(owner), m_d(d) {}
    unsigned getObject(QObject *&out) override
    {
        PRecursiveMutexLocker guard(&m_d->lock);
        out = m_d->object.data();
        return 0;
    }
    unsigned setObject(QObject *object) override
    {
        PRecursiveMutexLocker guard(&m_d->lock);
        m_d->object = object;
        return 0;
    }

private:
    prxQObjectBaseCPrivate *m_d;
};

} // namespace

prxQObjectBaseC::prxQObjectBaseC() : d(new prxQObjectBaseCPrivate(this)) {}

prxQObjectBaseC::prxQObjectBaseC(QObject *object) : prxQObjectBaseC()
{
    d->object = object;
}

prxQObjectBaseC::~prxQObjectBaseC()
{
    {
        PRecursiveMutexLocker guard(&d->lock);
        d->dispose();
    }
    delete d;
}

unsigned prxQObjectBaseC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzIQObjectHolder::interfaceId()) {
        out = static_cast<mzIQObjectHolder *>(new mzIQObjectHolderImplC(this, d));
        return 0;
    }
    return proxyObjectC::queryInterface(id, out);
}

unsigned prxQObjectBaseC::invokeByName(const mzComStringC &name, unsigned flags, const mzComVariantArrayC &arguments,
                                       mzComVariantC &result, mzComPtrT<mzIException> &exception)
{
    if (!getObject())
        return 1;
    return proxyObjectC::invokeByName(name, flags, arguments, result, exception);
}

const proxyClassInfoS *prxQObjectBaseC::classTable() const
{
    return &s_classInfo;
}

QObject *prxQObjectBaseC::getObject() const
{
    PRecursiveMutexLocker guard(&d->lock);
    return d->object.data();
}

void prxQObjectBaseC::setObject(QObject *object)
{
    PRecursiveMutexLocker guard(&d->lock);
    d->dispose();
    d->object = object;
}

void prxQObjectBaseC::setOwnership(int mode)
{
    PRecursiveMutexLocker guard(&d->lock);
    d->ownership = mode;
}

int prxQObjectBaseC::ownership() const
{
    PRecursiveMutexLocker guard(&d->lock);
    return d->ownership;
}
