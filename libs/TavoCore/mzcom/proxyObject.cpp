#include "TavoCore/mzcom/proxyObject.h"

#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzISystemMarshaller.h"
#include "platform/com/comError.h"

#include <QStringList>

#include <cstring>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.mzcom.proxyobj");

namespace {

const proxyMemberInfoS s_noMembers[] = {{nullptr, 0, 0, nullptr}};
const char s_moduleToken = 0;

// Default-member rules may lead from an object back to itself; calls nested
// deeper than this on one thread fail instead of recursing for ever.
thread_local int t_dispatchDepth = 0;
const int kMaxDispatchDepth = 32;

inline bool sameName(const char *a, const QByteArray &b)
{
    return qstricmp(a ? a : "", b.constData()) == 0;
}

class mzINativePointerImplC : public mzComTearOffIfaceT<mzIComNativePointer>
{
public:
    using mzComTearOffIfaceT::mzComTearOffIfaceT;
    unsigned getClassName(mzComStringC &out) override
    {
        const proxyClassInfoS *record = m_owner->classTable();
        out = mzComStringC(record ? record->name : "");
        return 0;
    }
    unsigned getNativePointer(const mzComStringC &className, const void *moduleToken, void *&out) override
    {
        if (moduleToken != proxyModuleToken())
            return 1;
        out = m_owner->castToClass(className);
        return out ? 0 : 1;
    }
};

class mzIThreadAffinityImplC : public mzComTearOffIfaceT<mzIThreadAffinity>
{
public:
    using mzComTearOffIfaceT::mzComTearOffIfaceT;
    unsigned getThreadId(int64_t &out) override
    {
        out = m_owner->boundThreadId();
        return 0;
    }
};

class mzIComExternalConnectionImplC : public mzComTearOffIfaceT<mzIComExternalConnection>
{
public:
    using mzComTearOffIfaceT::mzComTearOffIfaceT;
    unsigned addRemoteConnection(const mzIIDS &channel) override { return m_owner->addRemoteConnection(channel); }
    unsigned releaseRemoteConnection(const mzIIDS &channel, int state) override
    {
        return m_owner->releaseRemoteConnection(channel, state);
    }
};

QString shownName(const QByteArray &name)
{
    return name.isEmpty() ? QStringLiteral("defcall") : QString::fromLatin1(name);
}

} // namespace

const void *proxyModuleToken()
{
    return &s_moduleToken;
}

void *proxyCastSame(proxyObjectC *proxy)
{
    return proxy;
}

const proxyClassInfoS proxyObjectC::s_classInfo = {"proxyObjectC", &proxyCastSame, nullptr, s_noMembers,
                                                   nullptr,        0,              nullptr};

class proxyObjectCPrivate : public PPrivateData<proxyObjectC>
{
public:
    using PPrivateData::PPrivateData;

    int tryMembers(const proxyClassInfoS *record, const QByteArray &name, int kindMask,
                   proxyAutoParaListC &list, mzComVariantC &result, const std::type_info *const **types,
                   bool lenient);
    int callMember(const QByteArray &name, int kindMask, proxyAutoParaListC &list, mzComVariantC &result,
                   const std::type_info *const **types);
    int dispatch(const QByteArray &name, int kind, const mzComVariantArrayC &arguments,
                 proxyAutoParaListC &list, mzComVariantC &result, const std::type_info *const **types);
    int defaultMethod(mzComVariantC &result, const std::type_info *const **types);
    QString candidates(const QByteArray &name) const;

    mzComThreadIdC boundThread;
    bool bound = true;
    bool noLock = false;
    volatile int32_t lockWord = 0;
    int32_t recursion = 0;
    uint64_t holder = 0;
    mzComPtrC outer;
};

int proxyObjectCPrivate::tryMembers(const proxyClassInfoS *record, const QByteArray &name, int kindMask,
                                    proxyAutoParaListC &list, mzComVariantC &result,
                                    const std::type_info *const **types, bool lenient)
{
    if (!record)
        return 0;
    for (const proxyMemberInfoS *m = record->members; m && m->handler; ++m) {
        if (!(m->kind & kindMask) || !sameName(m->name, name))
            continue;
        if (m->argc != -1 && m->argc != list.count())
            continue;
        mzComVariantC fresh;
        try {
            m->handler(record->cast ? record->cast(owner()) : owner(), &list, &fresh, types, lenient);
        } catch (const proxyAutoTypeCastExceptionC &) {
            continue;
        }
        result = fresh;
        return 1;
    }
    if (record->bases)
        for (const proxyClassInfoS *const *b = record->bases; *b; ++b)
            if (tryMembers(*b, name, kindMask, list, result, types, lenient))
                return 1;
    return 0;
}

int proxyObjectCPrivate::callMember(const QByteArray &name, int kindMask, proxyAutoParaListC &list,
                                    mzComVariantC &result, const std::type_info *const **types)
{
    const proxyClassInfoS *record = owner()->classTable();
    return tryMembers(record, name, kindMask, list, result, types, false)
           || tryMembers(record, name, kindMask, list, result, types, true);
}

int proxyObjectCPrivate::defaultMethod(mzComVariantC &result, const std::type_info *const **types)
{
    proxyAutoParaListC none;
    return callMember(QByteArray(), proxyMethod, none, result, types);
}

int proxyObjectCPrivate::dispatch(const QByteArray &name, int kind, const mzComVariantArrayC &arguments,
                                  proxyAutoParaListC &list, mzComVariantC &result,
                                  const std::type_info *const **types)
{
    if (callMember(name, kind, list, result, types))
        return 1;
    if (t_dispatchDepth >= kMaxDispatchDepth)
        return 0;
    struct Depth {
        Depth() { ++t_dispatchDepth; }
        ~Depth() { --t_dispatchDepth; }
    } depth;
    const mzComStringC memberName(name.constData(), int(name.size()));

    if (kind == proxyMethod) {
        // obj.Items(3) where Items is a property: the property's object is
        // called with the arguments through its default method.
        {
            proxyAutoParaListC none;
            if (callMember(name, proxyGet, none, result, types)) {
                mzComPtrT<mzIDispatch> object = result.toDispatch();
                mzComPtrT<mzIException> dropped;
                if (object && object->invokeByName(mzComStringC(), proxyMethod, arguments, result, dropped) == 0)
                    return 1;
            }
        }
        // Else this object's default method gives an object that has the member.
        if (defaultMethod(result, types)) {
            mzComPtrT<mzIDispatch> object = result.toDispatch();
            mzComPtrT<mzIException> dropped;
            if (object && object->invokeByName(memberName, proxyMethod, arguments, result, dropped) == 0)
                return 1;
        }
        return 0;
    }
    if (kind == proxyPut && arguments.count() > 1) {
        // obj.Name(i) = v: Name(i) gives an object whose default member takes v.
        mzComVariantC indexed;
        mzComPtrT<mzIException> dropped;
        if (owner()->invokeByName(memberName, proxyMethod, arguments.mid(0, 1), indexed, dropped) != 0)
            return 0;
        mzComPtrT<mzIDispatch> object = indexed.toDispatch();
        if (!object)
            return 0;
        return object->invokeByName(mzComStringC(), proxyPut, arguments.mid(1), result, dropped) == 0 ? 1 : 0;
    }
    if (defaultMethod(result, types)) {
        mzComPtrT<mzIDispatch> object = result.toDispatch();
        mzComPtrT<mzIException> dropped;
        if (object && object->invokeByName(memberName, unsigned(kind), arguments, result, dropped) == 0)
            return 1;
    }
    return 0;
}

QString proxyObjectCPrivate::candidates(const QByteArray &name) const
{
    QStringList lines;
    const QString shown = shownName(name);
    for (const proxyClassInfoS *record = owner()->classTable(); record;
         record = (record->bases ? record->bases[0] : nullptr)) {
        for (const proxyMemberInfoS *m = record->members; m && m->name; ++m) {
            if (!sameName(m->name, name))
                continue;
            QString line;
            switch (m->kind) {
            case proxyMethod: line = QStringLiteral("call "); break;
            case proxyGet: line = QStringLiteral("get "); break;
            case proxyPut: line = QStringLiteral("set "); break;
            default: break;
            }
            const std::type_info *const *types = nullptr;
            if (m->handler) {
                proxyAutoParaListC none;
                mzComVariantC scratch;
                try {
                    m->handler(nullptr, &none, &scratch, &types, false);
                } catch (...) {
                    types = nullptr;
                }
            }
            QStringList args;
            QString resultType;
            if (types && types[0]) {
                resultType = mzComArgTypeName(*types[0]).toQString();
                for (const std::type_info *const *t = types + 1; *t; ++t)
                    args << mzComArgTypeName(**t).toQString();
            }
            line += resultType + QLatin1Char(' ') + shown + QLatin1Char('(') + args.join(QLatin1Char(','))
                    + QLatin1Char(')');
            lines << line;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

proxyObjectC::proxyObjectC() : d(new proxyObjectCPrivate(this)) {}

proxyObjectC::proxyObjectC(mzIUnknown *outer) : d(new proxyObjectCPrivate(this))
{
    if (outer)
        outer->queryInterface(mzIUnknown::interfaceId(), d->outer);
}

proxyObjectC::~proxyObjectC()
{
    delete d;
}

unsigned proxyObjectC::queryInterface(const mzIIDS &id, mzComPtrC &out)
{
    if (id == mzIComNativePointer::interfaceId()) {
        out = static_cast<mzIComNativePointer *>(new mzINativePointerImplC(this));
        return 0;
    }
    if (id == mzIThreadAffinity::interfaceId()) {
        out = static_cast<mzIThreadAffinity *>(new mzIThreadAffinityImplC(this));
        return 0;
    }
    if (id == mzIComExternalConnection::interfaceId()) {
        out = static_cast<mzIComExternalConnection *>(new mzIComExternalConnectionImplC(this));
        return 0;
    }
    if (id == mzIDispatch::interfaceId()) {
        out = static_cast<mzIUnknown *>(static_cast<mzIDispatch *>(this));
        return 0;
    }
    if (d->outer)
        return d->outer->queryInterface(id, out);
    if (id == mzIUnknown::interfaceId()) {
        out = static_cast<mzIUnknown *>(static_cast<mzIDispatch *>(this));
        return 0;
    }
    return 1;
}

unsigned proxyObjectC::addRef()
{
    if (d->outer)
        d->outer->addRef();
    return unsigned(incrementRef());
}

unsigned proxyObjectC::release()
{
    if (d->outer)
        d->outer->release();
    const int32_t n = decrementRef();
    if (n == 0)
        delete this;
    return unsigned(n);
}

int64_t proxyObjectC::boundThreadId() const
{
    return d->bound ? int64_t(d->boundThread.id()) : 0;
}

void *proxyObjectC::castToClass(const mzComStringC &className)
{
    return proxyClassCastByName(className, classTable(), this);
}

const proxyClassInfoS *proxyObjectC::classTable() const
{
    return &s_classInfo;
}

unsigned proxyObjectC::addRemoteConnection(const mzIIDS &channel)
{
    const proxyClassInfoS *record = classTable();
    MZCOM_LOG(s_log, mzComLogDebug,
              QStringLiteral("called on %1 for channel %2")
                  .arg(QLatin1String(record ? record->name : ""), channel.toString().toQString()));
    return 0;
}

unsigned proxyObjectC::releaseRemoteConnection(const mzIIDS &channel, int)
{
    return addRemoteConnection(channel);
}

mzIUnknown *proxyObjectC::getControllingUnknown()
{
    return d->outer ? d->outer.get() : static_cast<mzIUnknown *>(static_cast<mzIDispatch *>(this));
}

void proxyObjectC::setFreeThreaded()
{
    d->bound = false;
    d->noLock = true;
}

void proxyObjectC::setFreeThreadedLocked()
{
    d->bound = false;
    d->noLock = false;
}

void proxyObjectC::lock()
{
    if (d->noLock)
        return;
    const uint64_t me = mzComCurrentThreadId();
    if (mzAtomicLoad(&d->lockWord) == 1 && __atomic_load_n(&d->holder, __ATOMIC_ACQUIRE) == me) {
        ++d->recursion;
        return;
    }
    while (!mzAtomicCas32(&d->lockWord, 0, 1))
        mzComThreadSleep(1);
    ++d->recursion;
    __atomic_store_n(&d->holder, me, __ATOMIC_RELEASE);
}

void proxyObjectC::unlock()
{
    const uint64_t me = mzComCurrentThreadId();
    if (mzAtomicLoad(&d->lockWord) != 1 || __atomic_load_n(&d->holder, __ATOMIC_ACQUIRE) != me)
        return;
    if (--d->recursion == 0) {
        __atomic_store_n(&d->holder, uint64_t(0), __ATOMIC_RELEASE);
        mzAtomicCas32(&d->lockWord, 1, 0);
    }
}

unsigned proxyObjectC::invokeByName(const mzComStringC &nameText, unsigned flags,
                                    const mzComVariantArrayC &arguments, mzComVariantC &result,
                                    mzComPtrT<mzIException> &exception)
{
    const QByteArray name = nameText.qString().toLatin1();
    MZCOM_LOG(s_log, mzComLogDebug,
              QStringLiteral("called invokebyname with name=%1,flags=%2").arg(nameText.toQString()).arg(flags));
    const int kindMask = int(flags & proxyCallKindMask);

    // A bound proxy runs on its own thread; a call from elsewhere is carried
    // there unless the member is thread-safe.
    const int64_t bound = boundThreadId();
    if (bound != 0 && bound != int64_t(mzComCurrentThreadId())
        && proxyMemberIsThreadSafe(classTable(), name.constData(), kindMask) != 1) {
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("object is not thread safe -> starting thread marshalling"));
        mzComPtrT<mzISystemMarshaller> marshaller;
        if (mzComCreateObject(mzISystemMarshaller::interfaceId(), marshaller) != 0 || !marshaller)
            return 1;
        mzComPtrC carried;
        if (marshaller->createThreadProxy(getControllingUnknown(), carried) != 0 || !carried)
            return 1;
        mzComPtrT<mzIDispatch> target(carried);
        if (!target)
            return 1;
        if (proxyMemberIsAsync(classTable(), name.constData(), kindMask) == 1)
            flags |= proxyCallAsync;
        return target->invokeByName(nameText, flags, arguments, result, exception);
    }
    MZCOM_LOG(s_log, mzComLogTrace,
              QStringLiteral("called invokebyname in correct thread=%1,flags=%2").arg(mzComCurrentThreadId()).arg(flags));

    // The list lives to the end of the call: by-reference arguments are
    // written back when it goes, whatever the outcome.
    proxyAutoParaListC list(arguments);
    mzComVariantC temporary;
    mzComPtrT<mzIException> local;
    int code = 1;
    int caught = 0;
    int ok = 0;
    const std::type_info *const *types = nullptr;

    lock();
    try {
        ok = d->dispatch(name, kindMask, arguments, list, temporary, &types);
    } catch (const proxyExecuteExceptionC &e) {
        MZCOM_LOG(s_log, mzComLogDebug,
                  QStringLiteral("execute exception s=%1,d=%2").arg(e.source.toQString(), e.description.toQString()));
        local = mzComCreateException(e.source, e.description);
        caught = 1;
        code = e.code;
    } catch (const proxyExecuteComExceptionC &e) {
        local = e.exception;
        caught = 2;
        code = e.code;
    } catch (const comErrorC &e) {
        QString text = comErrorMessage(e);
        if (text.isEmpty())
            text = QStringLiteral("unknown");
        if (e.hasErrorInfo()) {
            if (!text.isEmpty())
                text += QLatin1Char('-');
            text += e.description() + e.source();
        }
        local = mzComCreateException(mzComStringC("_com_error"),
                                     mzComStringC(QStringLiteral("additional info '") + text + QLatin1Char('\'')));
        caught = 3;
    } catch (...) {
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("unhandled exception"));
        local = mzComCreateException(mzComStringC(), mzComStringC("unhandled exception"));
        caught = 3;
    }
    unlock();

    if (ok) {
        result = temporary;
        MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("invokebyname ok"));
        return 0;
    }
    result.clear();
    if (code == 0 && local) {
        exception = local;
        return 1;
    }
    const unsigned status = caught ? 1 : 4;
    if (!caught && (flags & proxyCallQuiet))
        return 4;

    QStringList argumentTexts;
    for (int i = 0; i < arguments.count(); ++i) {
        const mzComVariantC argument = arguments.at(i);
        QString type = argument.typeDescription().toQString();
        QString shown = argument.toDisplayString().toQString();
        argumentTexts << (type.isEmpty() ? QStringLiteral("unknown") : type) + QLatin1Char('=')
                             + (shown.isEmpty() ? QStringLiteral("empty") : shown);
    }
    QString callText = shownName(name);
    if (!argumentTexts.isEmpty())
        callText += QLatin1Char('(') + argumentTexts.join(QLatin1Char(',')) + QLatin1Char(')');
    const proxyClassInfoS *record = classTable();
    const QString className = QLatin1String(record ? record->name : "");

    int kind = caught;
    if (!caught && list.currentIndex() != -1)
        kind = -1;
    QString source, description;
    bool listCandidates = false;
    if (kind == 0) {
        const QString prefix = (kindMask & proxyPut) ? QStringLiteral("set ")
                               : (kindMask & proxyGet) ? QStringLiteral("get ")
                                                       : QString();
        source = prefix + QLatin1Char('\'') + callText + QStringLiteral("' is not member of object '") + className
                 + QLatin1Char('\'');
        listCandidates = true;
    } else {
        source = QLatin1Char('\'') + callText + QStringLiteral("' on object '") + className + QLatin1Char('\'');
        if (kind > 0) {
            description = QStringLiteral("runtime error");
        } else {
            description = QStringLiteral("type mismatch on parameter %1").arg(list.currentIndex() + 1);
            listCandidates = true;
        }
    }
    if (listCandidates) {
        const QString lines = d->candidates(name);
        if (!lines.isEmpty())
            description += QStringLiteral("\ncandidates are:\n") + lines;
    }
    if (description.isEmpty())
        description = QStringLiteral("Object call error");

    mzComPtrT<mzIException> callSite = mzComCreateException(mzComStringC(source), mzComStringC(description));
    if (local) {
        local->setInnerException(callSite.get());
        exception = local;
    } else {
        exception = callSite;
    }
    MZCOM_LOG(s_log, mzComLogDebug, QStringLiteral("invokebyname failed: %1, %2").arg(source, description));
    return status;
}

void *proxyClassCastByName(const mzComStringC &className, const proxyClassInfoS *record, proxyObjectC *proxy)
{
    if (!record)
        return nullptr;
    const QByteArray wanted = className.qString().toLatin1();
    if (record->name && wanted == record->name)
        return record->cast ? record->cast(proxy) : proxy;
    if (record->bases)
        for (const proxyClassInfoS *const *b = record->bases; *b; ++b)
            if (void *p = proxyClassCastByName(className, *b, proxy))
                return p;
    return nullptr;
}

namespace {
int memberBit(const proxyClassInfoS *record, const QByteArray &name, int kindMask, int bit)
{
    if (!record)
        return 0;
    for (const proxyMemberInfoS *m = record->members; m && m->handler; ++m)
        if ((m->kind & kindMask) && sameName(m->name, name))
            return (m->kind & bit) ? 1 : 0;
    if (record->bases)
        for (const proxyClassInfoS *const *b = record->bases; *b; ++b)
            if (memberBit(*b, name, kindMask, bit) == 1)
                return 1;
    return 0;
}
} // namespace

int proxyMemberIsAsync(const proxyClassInfoS *record, const char *name, int kindMask)
{
    return memberBit(record, QByteArray(name ? name : ""), kindMask, proxyAsync);
}

int proxyMemberIsThreadSafe(const proxyClassInfoS *record, const char *name, int kindMask)
{
    return memberBit(record, QByteArray(name ? name : ""), kindMask, proxyThreadSafe);
}

mzComStringC mzComArgTypeName(const std::type_info &type)
{
    if (type == typeid(int))
        return mzComStringC("int");
    if (type == typeid(double))
        return mzComStringC("double");
    if (type == typeid(mzComStringC) || type == typeid(QString))
        return mzComStringC("string");
    if (type == typeid(mzComPtrT<mzIDispatch>) || type == typeid(mzComPtrC) || type == typeid(proxyObjectC *))
        return mzComStringC("object");
    if (type == typeid(proxyAutoTypeCastC))
        return mzComStringC("any");
    if (type == typeid(proxyAutoParaListC))
        return mzComStringC("list of any");
    return mzComTypeNameOf(type);
}
