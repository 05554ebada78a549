#include "TavoCore/mzcom/mzComEngine.h"

#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMap>
#include <QRegularExpression>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

const int32_t kFactoryCookieBit = 0x08000000;

class mzComObjectCollectionC : public mzComObjectT<mzIComObjectCollection>
{
public:
    explicit mzComObjectCollectionC(QVector<mzComPtrC> objects) : m_objects(std::move(objects)) {}
    unsigned count(int &out) override
    {
        out = int(m_objects.size());
        return 0;
    }
    unsigned item(int index, mzComPtrC &out) override
    {
        if (index < 0 || index >= m_objects.size())
            return 1;
        out = m_objects.at(index);
        return 0;
    }

private:
    QVector<mzComPtrC> m_objects;
};

// The receiver through which class factories report their classes to the
// engine's cache; it writes into the engine under the engine's lock.
class FactoryCache;

class mzIComEngineLocal : public mzComBaseC,
                          public mzIComEngine,
                          public mzIComEngineFactory,
                          public mzIClassFactoryEnumerator
{
public:
    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        if (id == mzIComEngine::interfaceId()) {
            out = static_cast<mzIUnknown *>(static_cast<mzIComEngine *>(this));
            return 0;
        }
        if (id == mzIComEngineFactory::interfaceId()) {
            out = static_cast<mzIUnknown *>(static_cast<mzIComEngineFactory *>(this));
            return 0;
        }
        if (id == mzIClassFactoryEnumerator::interfaceId()) {
            out = static_cast<mzIUnknown *>(static_cast<mzIClassFactoryEnumerator *>(this));
            return 0;
        }
        return mzComBaseC::queryInterface(id, out);
    }
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }

    // mzIComEngine
    unsigned sleep(int milliseconds) override
    {
        if (milliseconds < 0)
            milliseconds = 0;
        if (!QCoreApplication::instance()) {
            mzComThreadSleep(unsigned(milliseconds));
            return 0;
        }
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
        return 0;
    }
    unsigned attachClient(void *client) override
    {
        PRecursiveMutexLocker guard(&m_lock);
        if (!m_clients.contains(client))
            m_clients.append(client);
        return 0;
    }
    unsigned detachClient(void *client) override
    {
        PRecursiveMutexLocker guard(&m_lock);
        m_clients.removeAll(client);
        if (m_clients.isEmpty())
            clearRegistry(guard);
        return 0;
    }
    unsigned addServerState(mzComServerState *state) override
    {
        {
            PRecursiveMutexLocker guard(&m_lock);
            m_states.append(state);
        }
        mzComFireServerStart(state);
        return 0;
    }
    unsigned removeServerState(mzComServerState *state) override
    {
        {
            PRecursiveMutexLocker guard(&m_lock);
            m_states.removeAll(state);
        }
        mzComFireServerStop(state);
        return 0;
    }

    // mzIComEngineFactory
    unsigned registerObject(const mzIIDS &key, mzIUnknown *object, unsigned, int32_t &cookie) override
    {
        cookie = 0;
        if (!object)
            return 1;
        if (key == mzIClassFactory::interfaceId()) {
            mzComPtrT<mzIClassFactory> factory(object);
            if (!factory)
                return 1;
            cookie = addFactory(factory) | kFactoryCookieBit;
            return 0;
        }
        mzComPtrC unk(object);
        PRecursiveMutexLocker guard(&m_lock);
        int pos = -1;
        for (int i = 0; i < m_objects.size(); ++i)
            if (m_objects.at(i) == unk) {
                pos = i;
                break;
            }
        if (pos < 0) {
            pos = int(m_objects.size());
            m_objects.append(unk);
        }
        QVector<int> &positions = m_categoryObjects[key];
        if (!positions.contains(pos))
            positions.append(pos);
        cookie = pos;
        return 0;
    }
    unsigned revokeObject(int32_t cookie) override
    {
        // Revoking only nulls the entry: indexes in the maps stay valid.
        mzComPtrC dropped;
        PRecursiveMutexLocker guard(&m_lock);
        if (cookie & kFactoryCookieBit) {
            int index = cookie & ~kFactoryCookieBit;
            if (index >= 0 && index < m_factories.size()) {
                dropped = mzComPtrC(m_factories[index]);
                m_factories[index].clear();
            }
        } else if (cookie >= 0 && cookie < m_objects.size()) {
            dropped = m_objects[cookie];
            m_objects[cookie].clear();
        }
        guard.unlock();
        return 0;
    }
    unsigned createInstance(mzIUnknown *outer, const mzIIDS &classId, mzComPtrC &out) override
    {
        mzComPtrT<mzIClassFactory> factory;
        if (!findFactory(classId, factory, 0))
            return 1;
        return factory->createInstance(outer, classId, out);
    }
    unsigned getObjects(const mzIIDS &key, unsigned, const mzIIDS &, mzComPtrC &collection) override
    {
        QVector<mzComPtrC> found;
        {
            PRecursiveMutexLocker guard(&m_lock);
            if (key == mzIClassFactory::interfaceId()) {
                for (const mzComPtrT<mzIClassFactory> &f : qAsConst(m_factories))
                    if (f)
                        found.append(mzComPtrC(f));
            } else {
                auto it = m_categoryObjects.constFind(key);
                if (it != m_categoryObjects.constEnd())
                    for (int pos : it.value())
                        if (m_objects.at(pos))
                            found.append(m_objects.at(pos));
            }
        }
        collection = static_cast<mzIComObjectCollection *>(new mzComObjectCollectionC(found));
        return 0;
    }

    // mzIClassFactoryEnumerator: called from enumClasses under the lock.
    unsigned addClass(mzIUnknown *factory, const mzIIDS &classId, const mzComStringC &modulePath) override
    {
        int index = factoryIndex(factory);
        if (index < 0)
            return 1;
        // The first factory to report a class keeps it while it is registered;
        // a revoked one gives way to the next.
        auto known = m_classFactory.constFind(classId);
        if (known == m_classFactory.constEnd() || !m_factories.value(known.value())) {
            m_classFactory.insert(classId, index);
            m_classModule.insert(classId, modulePath.toQString());
        }
        addPattern(classId);
        return 0;
    }
    unsigned addExportedClass(mzIUnknown *factory, const mzIIDS &classId) override
    {
        int index = factoryIndex(factory);
        if (index < 0)
            return 1;
        auto known = m_preferredClass.constFind(classId);
        if (known == m_preferredClass.constEnd() || !m_factories.value(known.value()))
            m_preferredClass.insert(classId, index);
        return 0;
    }

private:
    struct Pattern {
        QRegularExpression re;
        mzIIDS id;
    };

    int addFactory(const mzComPtrT<mzIClassFactory> &factory)
    {
        PRecursiveMutexLocker guard(&m_lock);
        int index = indexOfFactory(factory.get());
        if (index < 0) {
            index = int(m_factories.size());
            m_factories.append(factory);
        }
        factory->enumClasses(this, &m_classesChanged);
        return index;
    }

    // Under the lock.
    int indexOfFactory(mzIClassFactory *factory) const
    {
        for (int i = 0; i < m_factories.size(); ++i)
            if (m_factories.at(i).get() == factory)
                return i;
        return -1;
    }

    // Under the lock: the factory that reports, appended when new.
    int factoryIndex(mzIUnknown *factory)
    {
        mzComPtrT<mzIClassFactory> f(factory);
        if (!f)
            return -1;
        int index = indexOfFactory(f.get());
        if (index < 0) {
            index = int(m_factories.size());
            m_factories.append(f);
        }
        return index;
    }

    void addPattern(const mzIIDS &id)
    {
        if (!id.isText())
            return;
        const QString text = QString::fromLatin1(id.body, int(strnlen(id.body, sizeof(id.body))));
        static const QString special = QStringLiteral("[]+?\\()^");
        if (std::none_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); }))
            return;
        for (const Pattern &p : qAsConst(m_patterns))
            if (p.id == id)
                return;
        QRegularExpression re(QRegularExpression::anchoredPattern(text),
                              QRegularExpression::CaseInsensitiveOption);
        if (re.isValid())
            m_patterns.append({re, id});
    }

    // Re-asks every factory for its classes when registrations changed.
    void refresh()
    {
        int32_t seen = mzAtomicLoad(&m_classesChanged);
        if (!seen || !mzAtomicCas32(&m_classesChanged, seen, 0))
            return;
        PRecursiveMutexLocker guard(&m_lock);
        const QVector<mzComPtrT<mzIClassFactory>> factories = m_factories;
        for (const mzComPtrT<mzIClassFactory> &f : factories)
            if (f)
                f->enumClasses(this, &m_classesChanged);
    }

    bool findFactory(const mzIIDS &classId, mzComPtrT<mzIClassFactory> &out, int depth)
    {
        if (classId == mzIID_EMPTY || depth > 4)
            return false;
        refresh();
        PRecursiveMutexLocker guard(&m_lock);
        auto pick = [&](int index) {
            out = m_factories.value(index);
            return bool(out);
        };
        auto preferred = m_preferredClass.constFind(classId);
        if (preferred != m_preferredClass.constEnd())
            return pick(preferred.value());
        auto known = m_classFactory.constFind(classId);
        if (known != m_classFactory.constEnd())
            return pick(known.value());
        if (classId.isText()) {
            const QString text =
                QString::fromLatin1(classId.body, int(strnlen(classId.body, sizeof(classId.body))));
            for (const Pattern &p : qAsConst(m_patterns))
                if (p.re.match(text).hasMatch() && p.id != classId) {
                    mzIIDS patternId = p.id;
                    guard.unlock();
                    return findFactory(patternId, out, depth + 1);
                }
        }
        return false;
    }

    // Drops every registration; the references are released outside the lock.
    void clearRegistry(PRecursiveMutexLocker &guard)
    {
        QVector<mzComPtrT<mzIClassFactory>> factories;
        QVector<mzComPtrC> objects;
        factories.swap(m_factories);
        objects.swap(m_objects);
        m_classFactory.clear();
        m_classModule.clear();
        m_preferredClass.clear();
        m_categoryObjects.clear();
        m_patterns.clear();
        guard.unlock();
    }

    PRecursiveMutex m_lock;
    QVector<void *> m_clients;
    QVector<mzComServerState *> m_states;

    QVector<mzComPtrT<mzIClassFactory>> m_factories;
    QMap<mzIIDS, int> m_classFactory;
    QMap<mzIIDS, QString> m_classModule;
    QMap<mzIIDS, int> m_preferredClass;
    QVector<Pattern> m_patterns;
    QVector<mzComPtrC> m_objects;
    QMap<mzIIDS, QVector<int>> m_categoryObjects;
    volatile int32_t m_classesChanged = 0;
};

} // namespace

mzIComEngine *createComEngine()
{
    return new (std::nothrow) mzIComEngineLocal();
}
