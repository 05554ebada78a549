#pragma once
// A fixture for the tests of the global file cache: a server folder and a
// copy folder of their own, small waits, and the process-wide cache and
// engine handler put back as they were afterwards.

#include "TavoCore/qt/PAbstractFileEngine.h"
#include "TavoCore/qt/PEngineHandler.h"
#include "TavoCore/qt/PGlobalCache.h"

#include "PFileTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <functional>

class GlobalCacheFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        cache = PGlobalCache::instance();
        m_saved = cache->settings();
        root = m_dir.filePath(QStringLiteral("server"));
        syncDir = m_dir.filePath(QStringLiteral("fscache"));
        QDir().mkpath(root);
        QDir().mkpath(syncDir);
        PGlobalCache::Settings settings = cache->settings();
        settings.cacheRoot = QDir::toNativeSeparators(root);
        settings.syncDir = syncDir;
        settings.retryWaitMs = 1;
        settings.numRetries = 3;
        settings.noCachePattern = QString();
        settings.cachePattern = QString();
        settings.syncLocalPattern = QString();
        cache->setSettings(settings);
        cache->flushBlocks();
        cache->flushFileInfo();
    }

    void TearDown() override
    {
        PEngineHandler::instance()->setUseCacheFs(false);
        cache->stopCleanup();
        cache->checkPool()->waitForDone();
        cache->copyPool()->waitForDone();
        cache->takePendingNotify();
        cache->setSettings(m_saved);
        cache->flushBlocks();
        cache->flushFileInfo();
    }

    // Serves the patterns through the engine handler.
    void useCache(const QString &cachePattern, const QString &syncPattern = QString(),
                  const QString &noCachePattern = QString())
    {
        PGlobalCache::Settings settings = cache->settings();
        settings.cachePattern = cachePattern;
        settings.syncLocalPattern = syncPattern;
        settings.noCachePattern = noCachePattern;
        cache->setSettings(settings);
        PEngineHandler::instance()->setUseCacheFs(true);
    }

    void changeSettings(const std::function<void(PGlobalCache::Settings &)> &change)
    {
        PGlobalCache::Settings settings = cache->settings();
        change(settings);
        cache->setSettings(settings);
    }

    QString serverFile(const QString &name) const { return root + u'/' + name; }

    // Writes past every engine of the cache, as another client would.
    static void writeBehindCache(const QString &path, const QByteArray &content)
    {
        const PAbstractFileEngine::PlatformScope platformOnly;
        writeFile(path, content);
    }

    static QStringList copies(const QString &folder)
    {
        const PAbstractFileEngine::PlatformScope platformOnly;
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    // Polls until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QThread::msleep(10);
        }
        return true;
    }

    // The engine of the given type in the chain of an open file.
    template <class Engine>
    static Engine *engineIn(QFileDevice *file)
    {
        QAbstractFileEngine *engine = PAbstractFileEngine::engineOf(file);
        while (engine) {
            if (auto *found = dynamic_cast<Engine *>(engine))
                return found;
            auto *delegate = dynamic_cast<PFileEngineDelegate *>(engine);
            engine = delegate ? delegate->engine() : nullptr;
        }
        return nullptr;
    }

    PGlobalCache *cache = nullptr;
    QString root;
    QString syncDir;

private:
    QTemporaryDir m_dir;
    PGlobalCache::Settings m_saved;
};
