#include "TavoCore/qt/PUserFolderSync.h"

#include "PFileTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class PUserFolderSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        defaults = m_dir.filePath(QStringLiteral("defaultuser"));
        user = m_dir.filePath(QStringLiteral("user"));
        QDir().mkpath(defaults);
    }

    QString def(const char *name) const { return defaults + u'/' + s(name); }
    QString usr(const char *name) const { return user + u'/' + s(name); }

    int update() { return updateUserFolder(user, defaults); }

    // The text of the configuration file without its byte-order mark.
    static QByteArray configText(const QString &path)
    {
        QByteArray text = readFile(path);
        if (text.startsWith("\xEF\xBB\xBF"))
            text.remove(0, 3);
        return text;
    }

    QString recordedDate(const char *key) const
    {
        const PRefPtr<PConfig> dates = PConfig::createFromFile(usr("user.cfg"), true);
        return dates->value(s(key), QStringLiteral("FILEDATES"))->toString();
    }

    static void setTime(const QString &path, const QDateTime &time)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }

    QString defaults;
    QString user;

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PUserFolderSyncTest, NewFilesAreMergedOrCopiedAndTheirDatesRecorded)
{
    writeFile(def("a.cfg"), "[A]\nk=1\n");
    writeFile(def("b.txt"), "text");
    writeFile(def(".hidden"), "secret");
    const QDateTime time = QDateTime::currentDateTimeUtc().addDays(-1);
    setTime(def("b.txt"), time);

    EXPECT_EQ(update(), 1);
    EXPECT_TRUE(configText(usr("a.cfg")).contains("k=1"));
    EXPECT_EQ(readFile(usr("b.txt")), QByteArray("text"));
    EXPECT_FALSE(QFileInfo::exists(usr(".hidden")));
    EXPECT_EQ(recordedDate("b.txt"), time.toString(Qt::ISODate));
    EXPECT_FALSE(recordedDate("a.cfg").isEmpty());
}

TEST_F(PUserFolderSyncTest, FilesAreTakenAgainOnlyWhenNewerOrMissing)
{
    writeFile(def("b.txt"), "v1");
    setTime(def("b.txt"), QDateTime::currentDateTime().addDays(-2));
    ASSERT_EQ(update(), 1);

    // Nothing changed: the user's own edit stays, user.cfg is not written.
    writeFile(usr("b.txt"), "mine");
    const QDateTime old = QDateTime::currentDateTime().addDays(-5);
    setTime(usr("user.cfg"), old);
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(readFile(usr("b.txt")), QByteArray("mine"));
    EXPECT_EQ(QFileInfo(usr("user.cfg")).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());

    // A newer default file replaces it and its new date is recorded.
    writeFile(def("b.txt"), "v2");
    const QDateTime newer = QDateTime::currentDateTimeUtc().addDays(-1);
    setTime(def("b.txt"), newer);
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(readFile(usr("b.txt")), QByteArray("v2"));
    EXPECT_EQ(recordedDate("b.txt"), newer.toString(Qt::ISODate));

    // A file the user deleted comes back.
    QFile::remove(usr("b.txt"));
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(readFile(usr("b.txt")), QByteArray("v2"));
}

TEST_F(PUserFolderSyncTest, DamagedDateDoesNotHoldTheFileBack)
{
    writeFile(def("b.txt"), "new");
    writeFile(usr("b.txt"), "old");
    writeFile(usr("user.cfg"), "[FILEDATES]\nb.txt=not a date\n");
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(readFile(usr("b.txt")), QByteArray("new"));
}

TEST_F(PUserFolderSyncTest, FlagsDecidePerFile)
{
    writeFile(def("defaultuser.cfg"), "[keep.txt]\nFLAGS=NOTEXISTS\n"
                                      "[always.cfg]\nFLAGS=ALWAYS\n"
                                      "[both.cfg]\nFLAGS=MERGE,COPY\n"
                                      "[merged.txt]\nFLAGS=newer,  merge  ,other\n"
                                      "[sub/x.cfg]\nFLAGS=COPY\n");
    writeFile(def("keep.txt"), "default");
    writeFile(usr("keep.txt"), "users");
    writeFile(def("always.cfg"), "[A]\nk=1\n");
    writeFile(def("both.cfg"), "[B]\nfrom=default\n");
    writeFile(usr("both.cfg"), "[B]\nmine=yes\n");
    writeFile(def("merged.txt"), "[M]\nk=1\n");
    writeFile(usr("merged.txt"), "[M]\nmine=yes\n");
    writeFile(def("sub/x.cfg"), "[X]\nfrom=default\n");
    writeFile(usr("sub/x.cfg"), "[X]\nmine=yes\n");

    EXPECT_EQ(update(), 1);
    EXPECT_EQ(readFile(usr("keep.txt")), QByteArray("users"));
    EXPECT_FALSE(recordedDate("keep.txt").isEmpty()); // kept back, dated all the same
    EXPECT_TRUE(recordedDate("always.cfg").isEmpty());
    EXPECT_EQ(readFile(usr("both.cfg")), readFile(def("both.cfg")));
    EXPECT_TRUE(configText(usr("merged.txt")).contains("mine=yes"));
    EXPECT_TRUE(configText(usr("merged.txt")).contains("k=1"));
    EXPECT_EQ(readFile(usr("sub/x.cfg")), readFile(def("sub/x.cfg")));
    EXPECT_FALSE(recordedDate("sub/x.cfg").isEmpty());

    // ALWAYS merges on every run, whatever the dates.
    writeFile(usr("always.cfg"), "[A]\nmine=yes\n");
    EXPECT_EQ(update(), 1);
    EXPECT_TRUE(configText(usr("always.cfg")).contains("k=1"));
    EXPECT_TRUE(configText(usr("always.cfg")).contains("mine=yes"));
}

TEST_F(PUserFolderSyncTest, ExcludedEntriesAndFailedCopies)
{
    writeFile(def("skip.txt"), "s");
    writeFile(def("dir/in.txt"), "i");
    writeFile(def("blocked.txt"), "b");
    writeFile(def("fine.txt"), "f");
    QDir().mkpath(usr("blocked.txt")); // a folder where the file should go

    const QStringList excluded{QStringLiteral("skip.txt"), QStringLiteral("dir")};
    const PRefPtr<PConfig> dates = PConfig::create(true);
    EXPECT_EQ(syncFolder(PPathName(user), PPathName(defaults), PPathName(), PRefPtr<PConfig>(), dates, &excluded),
              -3);
    EXPECT_FALSE(QFileInfo::exists(usr("skip.txt")));
    EXPECT_FALSE(QFileInfo::exists(usr("dir")));
    EXPECT_EQ(readFile(usr("fine.txt")), QByteArray("f"));
}

TEST_F(PUserFolderSyncTest, MissingDefaultFolderStillMakesTheUserFolder)
{
    EXPECT_EQ(updateUserFolder(user, defaults + QStringLiteral("/none")), 1);
    EXPECT_TRUE(QFileInfo(user).isDir());
    EXPECT_FALSE(QFileInfo::exists(usr("user.cfg")));
}
