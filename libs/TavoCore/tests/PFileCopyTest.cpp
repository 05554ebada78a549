#include "TavoCore/qt/PFileCopy.h"

#include "TavoCore/qt/PMessage.h"
#include "TavoCore/qt/PProgress.h"

#include "PFileTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

// Records the values of the progress and cancels when told to.
class ProgressRecorder : public PProgressObserverBase
{
public:
    ProgressRecorder() { registerObserver(ThisThread); }

    bool setValue(double, PProgress *progress) override
    {
        values.append(progress->value());
        source = progress->property(QStringLiteral("sourcefile")).toString();
        return true;
    }
    bool isCanceled(bool &canceled, PProgress *) override
    {
        canceled = values.size() >= cancelAfter;
        return true;
    }

    QList<double> values;
    QString source;
    int cancelAfter = 1000;
};

// Answers every box through a function.
class Answering : public PMessageImplBase
{
public:
    explicit Answering(std::function<PMsgReply(const QString &)> answer) : m_answer(std::move(answer))
    {
        installMessageImpl(this, true, false);
    }
    bool message(const QString &text, PMsgDlgModes modes, PMsgReply *reply, messageDetailsHash) override
    {
        texts.append(text);
        lastModes = modes;
        *reply = m_answer(text);
        return true;
    }
    QStringList texts;
    PMsgDlgModes lastModes = 0;

private:
    std::function<PMsgReply(const QString &)> m_answer;
};

QByteArray content(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

class PFileCopyTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return m_dir.filePath(s(name)); }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(PFileCopyTest, CopiesInBlocksWithProgressAndSourceTime)
{
    writeFile(path("big.bin"), content(200000));
    writeFile(path("copy.bin"), "to be overwritten");
    const QDateTime time = QDateTime::currentDateTime().addDays(-3);
    {
        QFile source(path("big.bin"));
        ASSERT_TRUE(source.open(QIODevice::ReadWrite));
        ASSERT_TRUE(source.setFileTime(time, QFileDevice::FileModificationTime));
    }
    ProgressRecorder progress;
    EXPECT_EQ(copyFile(path("copy.bin"), path("big.bin"), 0, 0), CopyDone);
    EXPECT_EQ(readFile(path("copy.bin")), content(200000));
    EXPECT_EQ(progress.values, (QList<double>{50000, 100000, 150000, 200000}));
    EXPECT_EQ(progress.source, path("big.bin"));
    EXPECT_EQ(QFileInfo(path("copy.bin")).lastModified().toSecsSinceEpoch(), time.toSecsSinceEpoch());
}

TEST_F(PFileCopyTest, EmptySourceGivesEmptyDestination)
{
    writeFile(path("empty"), QByteArray());
    EXPECT_EQ(copyFile(path("out/../empty.copy"), path("empty"), 0, 0), CopyDone);
    EXPECT_TRUE(QFileInfo::exists(path("empty.copy")));
    EXPECT_EQ(QFileInfo(path("empty.copy")).size(), 0);
}

TEST_F(PFileCopyTest, FailuresWithoutMessageBitsAreReturned)
{
    writeFile(path("dest.txt"), "keep me");
    writeFile(path("src.txt"), "x");
    Answering never([](const QString &) { return MsgReplyIgnore; });
    EXPECT_EQ(copyFile(path("dest.txt"), path("missing.txt"), 0, 1), CopyCannotOpenSource);
    EXPECT_EQ(readFile(path("dest.txt")), QByteArray("keep me"));
    EXPECT_EQ(copyFile(path("no/such/dir/dest.txt"), path("src.txt"), 0, 1), CopyCannotOpenDestination);
    // The same file written twice, case ignored: nothing is opened.
    EXPECT_EQ(copyFile(path("SRC.txt"), path("./src.txt"), 0, 1), CopySamePath);
    EXPECT_FALSE(QFileInfo::exists(path("SRC.txt")));
    EXPECT_TRUE(never.texts.isEmpty());
}

TEST_F(PFileCopyTest, CancelEndsTheCopyWithoutMessage)
{
    writeFile(path("big.bin"), content(300000));
    ProgressRecorder progress;
    progress.cancelAfter = 2;
    Answering never([](const QString &) { return MsgReplyIgnore; });
    EXPECT_EQ(copyFile(path("part.bin"), path("big.bin"), 0, 0x7E), CopyCanceled);
    EXPECT_EQ(QFileInfo(path("part.bin")).size(), 100000);
    EXPECT_TRUE(never.texts.isEmpty());
}

TEST_F(PFileCopyTest, SelectedFailuresAskTheUser)
{
    const struct {
        PMsgReply reply;
        int result;
    } cases[] = {{MsgReplyIgnore, CopyDone}, {MsgReplyOk, CopyDone}, {MsgReplyAbort, CopyCannotOpenSource},
                 {MsgReplyNone, CopyCannotOpenSource}, {MsgReplyYes, CopyCannotOpenSource}};
    for (const auto &c : cases) {
        Answering user([&c](const QString &) { return c.reply; });
        EXPECT_EQ(copyFile(path("d.txt"), path("missing.txt"), 0, CopyMsgOpenSource), c.result) << c.reply;
        ASSERT_EQ(user.texts.size(), 1);
        EXPECT_EQ(user.texts.first(),
                  s("Quelldatei konnte nicht zum Lesen geöffnet werden: ") + path("missing.txt"));
        EXPECT_EQ(user.lastModes, 18);
    }

    // Retry runs the whole copy again; here the source appears meanwhile.
    Answering retry([this](const QString &) {
        writeFile(path("late.txt"), "da");
        return MsgReplyRetry;
    });
    EXPECT_EQ(copyFile(path("d.txt"), path("late.txt"), 0, CopyMsgOpenSource), CopyDone);
    EXPECT_EQ(retry.texts.size(), 1);
    EXPECT_EQ(readFile(path("d.txt")), QByteArray("da"));
}
