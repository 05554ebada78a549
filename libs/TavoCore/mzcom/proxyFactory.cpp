#include "TavoCore/mzcom/proxyFactory.h"

#include "TavoCore/mzcom/mzComCritSec.h"
#include "TavoCore/mzcom/mzComEngine.h"
#include "TavoCore/mzcom/mzComModule.h"
#include "TavoCore/mzcom/mzComObject.h"

#include <QDebug>
#include <QMap>

namespace {

mzComCritSecC g_instanceLock;
proxyFactoryC *g_instance = nullptr;

// A-Z lowered, nothing else.
QByteArray asciiLower(const char *text)
{
    QByteArray key(text ? text : "");
    for (char &c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return key;
}

} // namespace

// The engine's view of the registry: a class factory that makes proxies by
// creation id.
class proxyClassFactoryC : public defMZCOMWrapperNewT<proxyClassFactoryC, mzIClassFactory>
{
public:
    explicit proxyClassFactoryC(proxyFactoryCPrivate *owner) : m_owner(owner) {}
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override { return answerQuery(id, out); }
    unsigned createInstance(mzIUnknown *outer, const mzIIDS &classId, mzComPtrC &out) override;
    unsigned enumClasses(mzIClassFactoryEnumerator *receiver, volatile int32_t *changeCounter) override;
    // The registry is gone (server stop); later requests find nothing.
    void detach();

private:
    proxyFactoryCPrivate *m_owner;
    mzComCritSecC m_ownerLock;
    friend class proxyFactoryCPrivate;
};

class proxyFactoryCPrivate : public PPrivateData<proxyFactoryC>, public mzComServerStateEventC
{
public:
    explicit proxyFactoryCPrivate(proxyFactoryC *owner)
        : PPrivateData(owner), mzComServerStateEventC(100), classFactory(new proxyClassFactoryC(this))
    {
        classFactory->addRef();
    }
    ~proxyFactoryCPrivate() override
    {
        classFactory->detach();
        classFactory->release();
    }

    unsigned onServerStart() override
    {
        // Registered without the registry's lock: the engine asks the class
        // factory for its classes, which takes that lock in its own order.
        {
            mzComCritSecLocker guard(lock);
            if (cookie >= 0)
                return 0;
        }
        int32_t made = -1;
        if (mzComRegisterClassFactory(static_cast<mzIClassFactory *>(classFactory), made) != 0)
            return 0;
        mzComCritSecLocker guard(lock);
        cookie = made;
        return 0;
    }
    unsigned onServerStop() override
    {
        QMap<QByteArray, mzComPtrC> released;
        int32_t revoke = -1;
        {
            mzComCritSecLocker guard(lock);
            released.swap(shared);
            revoke = cookie;
            cookie = -1;
        }
        if (revoke >= 0)
            mzComRevokeClassFactory(revoke);
        released.clear();
        // The registry ends with the server; registrars fill a new one.
        {
            mzComCritSecLocker guard(g_instanceLock);
            if (g_instance == owner())
                g_instance = nullptr;
        }
        delete owner();
        return 0;
    }

    const proxyClassInfoS *findByOid(const QByteArray &key)
    {
        mzComCritSecLocker guard(lock);
        return byOid.value(key, nullptr);
    }

    void add(const proxyClassInfoS *record)
    {
        if (!record)
            return;
        if (changeCounter)
            mzAtomicAdd(changeCounter, 1);
        if (record->oid)
            byOid.insert(asciiLower(record->oid), record);
        byName.insert(QByteArray(record->name ? record->name : ""), record);
        if (record->bases)
            for (const proxyClassInfoS *const *b = record->bases; *b; ++b)
                add(*b);
    }

    mutable mzComCritSecC lock;
    int32_t cookie = -1;
    volatile int32_t *changeCounter = nullptr;
    QMap<QByteArray, const proxyClassInfoS *> byName;
    QMap<QByteArray, const proxyClassInfoS *> byOid;
    QMap<QByteArray, mzComPtrC> shared;
    proxyClassFactoryC *classFactory;
};

void proxyClassFactoryC::detach()
{
    mzComCritSecLocker guard(m_ownerLock);
    m_owner = nullptr;
}

unsigned proxyClassFactoryC::createInstance(mzIUnknown *outer, const mzIIDS &classId, mzComPtrC &out)
{
    if (outer || !classId.isText())
        return 1;
    const QByteArray key = asciiLower(classId.body);
    mzComCritSecLocker ownerGuard(m_ownerLock);
    proxyFactoryCPrivate *owner = m_owner;
    if (!owner)
        return 1;
    const proxyClassInfoS *record = owner->findByOid(key);
    if (!record || !record->create)
        return 1;
    if (!(record->flags & 1)) {
        ownerGuard.unlock();
        out.clear();
        if (proxyObjectC *proxy = record->create())
            mzComPtrC(proxy->getControllingUnknown())->queryInterface(mzIUnknown::interfaceId(), out);
        return 0;
    }
    {
        mzComCritSecLocker guard(owner->lock);
        auto it = owner->shared.constFind(key);
        if (it != owner->shared.constEnd()) {
            out = it.value();
            return 0;
        }
    }
    // Made without the locks: a create function may itself create proxies.
    // Two threads may both make one; the first stored stays.
    ownerGuard.unlock();
    mzComPtrC made;
    if (proxyObjectC *proxy = record->create())
        mzComPtrC(proxy->getControllingUnknown())->queryInterface(mzIUnknown::interfaceId(), made);
    ownerGuard.relock(m_ownerLock);
    if (!m_owner) {
        out = made;
        return 0;
    }
    mzComCritSecLocker guard(m_owner->lock);
    auto it = m_owner->shared.constFind(key);
    if (it != m_owner->shared.constEnd())
        out = it.value();
    else {
        m_owner->shared.insert(key, made);
        out = made;
    }
    return 0;
}

unsigned proxyClassFactoryC::enumClasses(mzIClassFactoryEnumerator *receiver, volatile int32_t *changeCounter)
{
    mzComCritSecLocker ownerGuard(m_ownerLock);
    if (!m_owner || !receiver)
        return 0;
    mzComCritSecLocker guard(m_owner->lock);
    m_owner->changeCounter = changeCounter;
    for (auto it = m_owner->byOid.constBegin(); it != m_owner->byOid.constEnd(); ++it) {
        const QString path = modulePathOfAddress(reinterpret_cast<const void *>(it.value()->create));
        receiver->addClass(this, mzIIDS(it.key().constData()), mzComStringC(path));
    }
    return 0;
}

proxyFactoryC::proxyFactoryC() : d(new proxyFactoryCPrivate(this)) {}

proxyFactoryC::~proxyFactoryC()
{
    delete d;
}

proxyFactoryC *proxyFactoryC::instance()
{
    proxyFactoryC *made = nullptr;
    {
        mzComCritSecLocker guard(g_instanceLock);
        if (g_instance)
            return g_instance;
        made = g_instance = new proxyFactoryC();
    }
    // A registry made while the server runs offers its class factory at once.
    mzComServerStateEventC::startIfRunning(made->d);
    return made;
}

void proxyFactoryC::registerProxyClass(const proxyClassInfoS *record)
{
    mzComCritSecLocker guard(d->lock);
    d->add(record);
}

const proxyClassInfoS *proxyFactoryC::findClass(const mzComStringC &name) const
{
    mzComCritSecLocker guard(d->lock);
    const QByteArray text = name.qString().toLatin1();
    if (const proxyClassInfoS *r = d->byOid.value(asciiLower(text.constData()), nullptr))
        return r;
    return d->byName.value(text, nullptr);
}

bool proxyFactoryC::hasClass(const mzComStringC &name) const
{
    return findClass(name) != nullptr;
}

bool proxyFactoryC::classNameOf(const mzComStringC &oid, mzComStringC &name) const
{
    mzComCritSecLocker guard(d->lock);
    const proxyClassInfoS *r = d->byOid.value(asciiLower(oid.qString().toLatin1().constData()), nullptr);
    if (!r)
        return false;
    name = mzComStringC(r->name);
    return true;
}

void proxyFactoryC::enumerateClasses(mzIProxyClassDumper *dumper) const
{
    QMap<QByteArray, const proxyClassInfoS *> copy;
    {
        mzComCritSecLocker guard(d->lock);
        copy = d->byName;
    }
    for (const proxyClassInfoS *record : qAsConst(copy)) {
        if (dumper)
            dumper->dumpClass(record);
        else
            dumpClass(record);
    }
}

void proxyFactoryC::dumpClass(const proxyClassInfoS *record)
{
    if (!record)
        return;
    const QString hyphens(39, QLatin1Char('-'));
    qWarning().noquote() << QStringLiteral("-- begin class ") + hyphens;
    qWarning().noquote() << QStringLiteral("class name = %1, oid = %2")
                                .arg(QLatin1String(record->name ? record->name : ""),
                                     QLatin1String(record->oid ? record->oid : ""));
    if (record->bases && record->bases[0]) {
        QString line = QStringLiteral("base classes = ");
        for (const proxyClassInfoS *const *b = record->bases; *b; ++b)
            line += QLatin1String((*b)->name) + QLatin1Char(' ');
        qWarning().noquote() << line;
    } else {
        qWarning().noquote() << QStringLiteral("no baseclasses");
    }
    qWarning().noquote() << QStringLiteral("--- methods:");
    for (const proxyMemberInfoS *m = record->members; m && m->name; ++m)
        qWarning().noquote() << QStringLiteral("name = %1, type=%2, argcount=%3")
                                    .arg(QLatin1String(m->name))
                                    .arg(m->kind)
                                    .arg(m->argc);
    qWarning().noquote() << QStringLiteral("-- end   class ") + hyphens;
}
