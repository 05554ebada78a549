// The process-wide configuration cache.

#include "TavoCore/qt/PConfigCache.h"

#include "PConfigTestUtil.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace PConfigTest;

namespace {

// A setup folder whose product configuration sets MaxStaleSeconds.
class PConfigCacheFiles : public ::testing::Test
{
protected:
    void makeSetup(const QByteArray &staleSeconds)
    {
        if (!staleSeconds.isNull()) {
            ASSERT_TRUE(writeBytes(m_dir.filePath("ordomain.cfg"),
                                   "[ConfigCache]\nMaxStaleSeconds=" + staleSeconds + "\n"));
        }
    }

    // Rewrites a file with a modification time that surely differs.
    void rewrite(const QString &file, const QByteArray &bytes, int seconds)
    {
        ASSERT_TRUE(writeBytes(file, bytes));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
    }

    QTemporaryDir m_dir;
    ScopedVariables m_variables{{"TESSARO_SETUP", m_dir.path()}};
};

} // namespace

TEST_F(PConfigCacheFiles, OneConfigurationPerFile)
{
    makeSetup(QByteArray());
    PConfigCache cache;
    EXPECT_EQ(cache.maxStaleSeconds(), 10);

    const QString file = m_dir.filePath("app.cfg");
    ASSERT_TRUE(writeBytes(file, "[b]\nk=1\n"));
    EXPECT_FALSE(cache.lookup(PConfigCache::fileKey(file)));
    EXPECT_FALSE(cache.lookup(file));

    PRefPtr<PConfig> config = cache.getConfig("$TESSARO_SETUP/app.cfg");
    EXPECT_EQ(config->value("k", "b")->toInt(), 1);
    QString otherForm = m_dir.path() + "/./app.cfg";
    otherForm.replace('/', '\\');
    EXPECT_EQ(cache.getConfig(otherForm).data(), config.data());
    EXPECT_EQ(cache.lookup(PConfigCache::fileKey(file)).data(), config.data());

    // A missing file is an empty configuration that can be saved.
    PRefPtr<PConfig> missing = cache.getConfig(m_dir.filePath("new.cfg"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->blockCount(), 0);
    missing->value("k", "b")->setValue("2");
    EXPECT_EQ(missing->save(), 1);
}

TEST_F(PConfigCacheFiles, ConcurrentFirstReadersShareOneConfiguration)
{
    makeSetup(QByteArray());
    PConfigCache cache;
    const QString file = m_dir.filePath("shared.cfg");
    ASSERT_TRUE(writeBytes(file, "[b]\nk=1\n"));
    std::vector<PConfig *> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&cache, &seen, &file, t] { seen[t] = cache.getConfig(file).data(); });
    for (std::thread &thread : threads)
        thread.join();
    for (PConfig *config : seen)
        EXPECT_EQ(config, cache.lookup(PConfigCache::fileKey(file)).data());
}

TEST_F(PConfigCacheFiles, RefreshesAtMostOncePerStalePeriod)
{
    makeSetup("1");
    PConfigCache cache;
    ASSERT_EQ(cache.maxStaleSeconds(), 1);

    const QString file = m_dir.filePath("stale.cfg");
    ASSERT_TRUE(writeBytes(file, "[b]\nk=1\nmine=1\n"));
    PRefPtr<PConfig> config = cache.getConfig(file);
    config->value("mine", "b")->setValue("local");

    rewrite(file, "[b]\nk=2\nmine=2\n", 5);
    EXPECT_EQ(cache.getConfig(file)->value("k", "b")->toInt(), 1);

    QThread::msleep(1100);
    PRefPtr<PConfig> refreshed = cache.getConfig(file);
    EXPECT_EQ(refreshed.data(), config.data());
    EXPECT_EQ(refreshed->value("k", "b")->toInt(), 2);
    EXPECT_EQ(refreshed->value("mine", "b")->toString(), "local");
}

TEST_F(PConfigCacheFiles, ZeroStaleSecondsTestsEveryTime)
{
    makeSetup("0");
    PConfigCache cache;
    const QString file = m_dir.filePath("zero.cfg");
    ASSERT_TRUE(writeBytes(file, "[b]\nk=1\n"));
    EXPECT_EQ(cache.getConfig(file)->value("k", "b")->toInt(), 1);
    rewrite(file, "[b]\nk=2\n", 5);
    EXPECT_EQ(cache.getConfig(file)->value("k", "b")->toInt(), 2);
}

TEST_F(PConfigCacheFiles, ForceCheckTestsTheDiskWithinTheStalePeriod)
{
    makeSetup("1000");
    PConfigCache cache;
    const QString file = m_dir.filePath("forced.cfg");
    ASSERT_TRUE(writeBytes(file, "[b]\nk=1\n"));
    EXPECT_EQ(cache.getConfig(file)->value("k", "b")->toInt(), 1);
    rewrite(file, "[b]\nk=2\n", 5);
    EXPECT_EQ(cache.getConfig(file)->value("k", "b")->toInt(), 1);
    cache.forceCheck();
    EXPECT_EQ(cache.getConfig(file)->value("k", "b")->toInt(), 2);
}

TEST_F(PConfigCacheFiles, NotANumberMeansNoStalePeriod)
{
    makeSetup("soon");
    PConfigCache cache;
    EXPECT_EQ(cache.maxStaleSeconds(), 0);
}
