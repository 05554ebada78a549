#include "TavoCore/mzcom/mzComEngine.h"

#include "TavoCore/mzcom/mzComDispatch.h"
#include "TavoCore/mzcom/mzComEngineFactory.h"
#include "TavoCore/mzcom/mzComObject.h"
#include "TavoCore/mzcom/mzComROT.h"
#include "TavoCore/mzcom/mzComServerState.h"
#include "TavoCore/mzcom/mzComString.h"
#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoCore/mzcom/mzComVariantArray.h"
#include "TavoCore/qt/PPluginRegistry.h"
#include "TavoCore/qt/PRecursiveMutex.h"
#include "TavoCore/translate/ptranslate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QResource>
#include <QTimerEvent>

#include <new>

QT_BEGIN_NAMESPACE
bool qRegisterResourceData(int, const unsigned char *, const unsigned char *, const unsigned char *);
bool qUnregisterResourceData(int, const unsigned char *, const unsigned char *, const unsigned char *);
QT_END_NAMESPACE

namespace {

// The nested loop of a sleep: its own timer ends it.
class mzComSleepC : public QEventLoop
{
protected:
    void timerEvent(QTimerEvent *) override { quit(); }
};

class mzIComEngineLocal : public mzComBaseC,
                          public mzIComEngine,
                          public mzIResourceRegistry,
                          public mzITranslationRegistry,
                          public mzIModuleRegistry,
                          public mzIComRemoteApi
{
public:
    explicit mzIComEngineLocal(mzComServerState *home)
        : m_factory(static_cast<mzComBaseC *>(this)), m_rot(new mzIComEngineROTLocal), m_home(home)
    {
        // Aggregated: its references count on the engine, which deletes it.
        m_rot->setOuter(static_cast<mzComBaseC *>(this));
    }

    ~mzIComEngineLocal() override
    {
        // Clean-up may hand out and drop references to the engine.
        mzComBaseC::incrementRef();
        m_factory.cache()->clear();
        m_rot->revokeAll();
        mzComBaseC::decrementRef();
        m_framework.clear();
        delete m_rot;
        delete m_ownApplication;
    }

    unsigned queryInterface(const mzIIDS &id, mzComPtrC &out) override
    {
        if (id == mzIComEngine::interfaceId())
            out = static_cast<mzIComEngine *>(this);
        else if (id == mzIResourceRegistry::interfaceId())
            out = static_cast<mzIResourceRegistry *>(this);
        else if (id == mzITranslationRegistry::interfaceId())
            out = static_cast<mzITranslationRegistry *>(this);
        else if (id == mzIModuleRegistry::interfaceId())
            out = static_cast<mzIModuleRegistry *>(this);
        else if (id == mzIComRemoteApi::interfaceId())
            out = static_cast<mzIComRemoteApi *>(this);
        else if (id == mzIComEngineFactory::interfaceId())
            return m_factory.queryInterface(id, out);
        else if (id == mzIComEngineROT::interfaceId())
            return m_rot->queryInterface(id, out);
        else
            return mzComBaseC::queryInterface(id, out);
        return 0;
    }
    unsigned addRef() override { return mzComBaseC::addRef(); }
    unsigned release() override { return mzComBaseC::release(); }

    // mzIComEngine
    unsigned sleep(int milliseconds) override
    {
        if (milliseconds < 0)
            milliseconds = 0;
        if (!QCoreApplication::instance()) {
            // Without an application there are no events to keep flowing.
            mzComThreadSleep(unsigned(milliseconds));
            return 0;
        }
        mzComSleepC loop;
        const int timer = loop.startTimer(milliseconds);
        loop.exec();
        loop.killTimer(timer);
        return 0;
    }

    unsigned attachClient(void *client, int flags) override
    {
        {
            PRecursiveMutexLocker guard(&m_lock);
            const bool first = m_clients.isEmpty();
            m_clients.removeAll(client);
            m_clients.append(client);
            // The first client after all left brings the stopped servers back.
            while (first && !m_stopped.isEmpty()) {
                mzComServerState *list = m_stopped.takeFirst();
                m_started.append(list);
                guard.unlock();
                mzComFireServerStart(list);
                guard.relock();
            }
            if (!(flags & (mzComAttachFramework | mzComAttachFrameworkService))) {
                if (!QCoreApplication::instance()) {
                    static int argc = 1;
                    static char empty[] = "";
                    static char *argv[] = {empty, nullptr};
                    m_ownApplication = new QCoreApplication(argc, argv);
                }
                return 0;
            }
        }
        return ensureFramework() ? 0 : 1;
    }

    unsigned detachClient(void *client) override
    {
        QCoreApplication *application = nullptr;
        {
            PRecursiveMutexLocker guard(&m_lock);
            if (m_clients.removeAll(client) == 0 || !m_clients.isEmpty())
                return 0;
            application = m_ownApplication;
            m_ownApplication = nullptr;
        }
        m_rot->revokeAll();
        m_framework.clear();
        delete application;
        return 0;
    }

    unsigned startServerList(mzComServerState *list) override
    {
        if (!list)
            return 0;
        bool first = false;
        {
            PRecursiveMutexLocker guard(&m_lock);
            m_stopped.removeAll(list);
            first = m_started.isEmpty();
            if (!m_started.contains(list))
                m_started.append(list);
        }
        mzComFireServerStart(list);
        if (first)
            m_factory.cache()->loadFromConfig();
        return 0;
    }

    unsigned stopServerList(mzComServerState *list) override
    {
        if (!list)
            return 0;
        PRecursiveMutexLocker guard(&m_lock);
        m_stopped.removeAll(list);
        if (!m_started.removeAll(list))
            return 0;
        if (list == m_home) {
            guard.unlock();
            m_rot->revokeAll();
            m_factory.cache()->saveToConfig();
            guard.relock();
            // The other modules stop with the home list and wait for the
            // next first client.
            while (!m_started.isEmpty()) {
                mzComServerState *other = m_started.takeFirst();
                m_stopped.append(other);
                guard.unlock();
                mzComFireServerStop(other);
                guard.relock();
            }
        }
        guard.unlock();
        mzComFireServerStop(list);
        return 0;
    }

    unsigned appFramework(mzComPtrC &out) override
    {
        if (!ensureFramework())
            return 1;
        out = m_framework;
        return out ? 0 : 1;
    }

    // mzIResourceRegistry
    unsigned registerResourceData(const mzComResourceDataS &data) override
    {
        qRegisterResourceData(1, data.tree, data.names, data.data);
        return 0;
    }
    unsigned unregisterResourceData(const mzComResourceDataS &data) override
    {
        qUnregisterResourceData(1, data.tree, data.names, data.data);
        return 0;
    }
    unsigned registerResource(const mzComStringC &file, const mzComStringC &mapRoot) override
    {
        QResource::registerResource(file.qString(), mapRoot.qString());
        return 0;
    }
    unsigned unregisterResource(const mzComStringC &file, const mzComStringC &mapRoot) override
    {
        QResource::unregisterResource(file.qString(), mapRoot.qString());
        return 0;
    }

    // mzITranslationRegistry
    unsigned loadTranslation(const mzComStringC &module) override
    {
        PTranslateManager::loadModule(QString::fromLatin1(module.qString().toLatin1()));
        return 0;
    }
    unsigned language(mzComStringC &out) override
    {
        out = PTranslateManager::currentLanguage();
        return 0;
    }
    unsigned setLanguage(const mzComStringC &language) override
    {
        PTranslateManager::setLanguage(language.qString());
        return 0;
    }

    // mzIModuleRegistry
    unsigned loadModule(const mzComStringC &path) override { return mzComLoadModule(path.qString()) ? 0 : 1; }
    unsigned saveModules() override
    {
        PPluginRegistry::rescan();
        m_factory.cache()->saveToConfig();
        return 0;
    }

    // mzIComRemoteApi
    unsigned connectRemoteObject(const mzComStringC &address, const mzComStringC &name, int,
                                 mzComPtrC &out) override
    {
        out.clear();
        const QString text = address.qString();
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return 1;
        const QString host = text.left(colon);
        bool ok = false;
        int port = text.mid(colon + 1).toInt(&ok);
        if (!ok)
            port = 0;
        mzComPtrC manager;
        if (mzComCreateObject("MZCOM.NETOBJMGR", mzIDispatch::interfaceId(), manager) != 0 || !manager)
            return 1;
        mzComVariantArrayC arguments;
        arguments.append(mzComVariantC(host));
        arguments.append(mzComVariantC(port));
        arguments.append(mzComVariantC(name));
        const mzComVariantC result = mzIDispatchC(manager)._invoke(mzComStringC("connectRemoteObject"), arguments);
        mzComPtrC object;
        if (result.getExt(object) != 0 || !object)
            return 1;
        out = object;
        return 0;
    }

    unsigned reserved() override { return 1; }

private:
    bool ensureFramework()
    {
        if (m_framework)
            return true;
        mzComPtrC made;
        if (mzComCreateObject("mzcom.app.framework", mzIIDS("mzIComAppFramework"), made) != 0 || !made)
            return false;
        if (!m_framework)
            m_framework = made;
        return true;
    }

    mzIComEngineFactoryLocal m_factory;
    mzIComEngineROTLocal *m_rot;
    mzComServerState *m_home;
    PRecursiveMutex m_lock;
    QList<void *> m_clients;
    QList<mzComServerState *> m_started;
    QList<mzComServerState *> m_stopped;
    QCoreApplication *m_ownApplication = nullptr;
    mzComPtrC m_framework;
};

} // namespace

mzIComEngine *createComEngine(mzComServerState *home)
{
    return new (std::nothrow) mzIComEngineLocal(home);
}
