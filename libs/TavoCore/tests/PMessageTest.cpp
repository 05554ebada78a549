#include "TavoCore/qt/PMessage.h"

#include "PFileTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThread>

#include <atomic>

namespace {

// Records what reaches it and answers boxes with a fixed reply.
class RecordingImpl : public PMessageImplBase
{
public:
    explicit RecordingImpl(PMsgReply answer = MsgReplyOk, bool handles = true)
        : m_answer(answer), m_handles(handles)
    {
    }

    bool message(const QString &text, PMsgDlgModes modes, PMsgReply *reply, messageDetailsHash details) override
    {
        boxes.append(text);
        lastModes = modes;
        lastDetails = details;
        lastReplyIn = *reply;
        if (m_handles)
            *reply = m_answer;
        return m_handles;
    }

    bool messageArrived(const QString &text) override
    {
        notices.append(text);
        return m_handles;
    }

    QStringList boxes;
    QStringList notices;
    PMsgDlgModes lastModes = -100;
    PMsgReply lastReplyIn = -100;
    messageDetailsHash lastDetails;

private:
    PMsgReply m_answer;
    bool m_handles;
};

// Every test leaves the process-wide state as it found it.
class PMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_mode = messageMode();
        clearMessageLog();
    }
    void TearDown() override
    {
        stopMessagesToFile();
        setMessageMode(m_mode);
        setMessageLogFile(QString());
        clearMessageLog();
    }

private:
    int m_mode = 1;
};

} // namespace

TEST_F(PMessageTest, WithoutImplementationsMessagesVanish)
{
    EXPECT_EQ(messageMode(), 1);
    EXPECT_EQ(showMessageReply(QStringLiteral("Fortfahren?"), MsgButtonsYesNo), -1);
    EXPECT_EQ(showMessage(QStringLiteral("x")), -1);
    EXPECT_EQ(logToWindow(QStringLiteral("x")), -1);
}

TEST_F(PMessageTest, BoxReachesImplementationWithModesAndReply)
{
    RecordingImpl impl(MsgReplyNo);
    installMessageImpl(&impl, false, true);
    EXPECT_EQ(showMessageReply(QStringLiteral("Speichern?"), 308), MsgReplyNo);
    EXPECT_EQ(impl.boxes, QStringList{QStringLiteral("Speichern?")});
    EXPECT_EQ(impl.lastModes, 308);
    EXPECT_EQ(impl.lastReplyIn, -1);
    EXPECT_TRUE(impl.notices.isEmpty());
}

TEST_F(PMessageTest, EmptyTextIsReplacedOnlyWhereTheFunctionSaysSo)
{
    RecordingImpl impl;
    installMessageImpl(&impl, true, false);
    setMessageMode(MsgTargetBox | MsgTargetWindow);

    showMessage(QString());
    showMessageBox(QString(), 0);
    showMessageReply(QString(), 0);
    showMessageTo(QString(), MsgTargetBox);
    showMessageTo(QString(), 0, MsgTargetBox);
    showError(QString());
    showScriptError(mzComPtrT<mzIException>());

    const QString unknown = QStringLiteral("Unbekannter Fehler!");
    EXPECT_EQ(impl.boxes, (QStringList{QString(), QString(), unknown, QString(), unknown, unknown}));
    // showMessage and showMessageBox with window bit: the text as it came;
    // showError turned its box into a notice.
    EXPECT_EQ(impl.notices, (QStringList{QString(), QString(), unknown, unknown, unknown}));
    EXPECT_TRUE(impl.lastDetails.isEmpty()); // null exception: no details
}

TEST_F(PMessageTest, ShowErrorTurnsBoxIntoNotice)
{
    RecordingImpl impl;
    installMessageImpl(&impl, true, true);
    const struct {
        int mode;
        int boxes, notices;
    } cases[] = {{1, 0, 1}, {3, 0, 1}, {0, 0, 0}, {2, 0, 1}, {4, 0, 0}};
    for (const auto &c : cases) {
        impl.boxes.clear();
        impl.notices.clear();
        setMessageMode(c.mode);
        EXPECT_EQ(showError(QStringLiteral("Fehler")), -1) << c.mode;
        EXPECT_EQ(impl.boxes.size(), c.boxes) << c.mode;
        EXPECT_EQ(impl.notices.size(), c.notices) << c.mode;
    }
}

TEST_F(PMessageTest, ThreadImplementationsComeBeforeGlobalOnes)
{
    RecordingImpl global(MsgReplyYes);
    RecordingImpl notHandling(MsgReplyCancel, false);
    installMessageImpl(&global, false, true);
    installMessageImpl(&notHandling, false, false); // in front, but passes on

    EXPECT_EQ(showMessageReply(QStringLiteral("a"), 4), MsgReplyYes);
    EXPECT_EQ(notHandling.boxes.size(), 1);
    EXPECT_EQ(global.boxes.size(), 1);

    PMessageSwallower swallower;
    installMessageImpl(&swallower, true, false);
    EXPECT_EQ(showMessageReply(QStringLiteral("b"), 4), -1);
    EXPECT_EQ(global.boxes.size(), 1);

    // Another thread still gets its boxes.
    int otherReply = 0;
    QThread *other = QThread::create([&otherReply] { otherReply = showMessageReply(QStringLiteral("c"), 4); });
    other->start();
    other->wait();
    delete other;
    EXPECT_EQ(otherReply, MsgReplyYes);
    EXPECT_EQ(global.boxes.last(), QStringLiteral("c"));

    removeMessageImpl(&swallower);
    EXPECT_EQ(showMessageReply(QStringLiteral("d"), 4), MsgReplyYes);
}

TEST_F(PMessageTest, PerThreadImplementationSeesOnlyItsThread)
{
    RecordingImpl mine;
    installMessageImpl(&mine, true, true);
    QThread *other = QThread::create([] { showMessage(QStringLiteral("fremd")); });
    other->start();
    other->wait();
    delete other;
    showMessage(QStringLiteral("eigen"));
    EXPECT_EQ(mine.boxes, QStringList{QStringLiteral("eigen")});
}

TEST_F(PMessageTest, InstallingTwiceKeepsOneRegistrationAndDestructionRemoves)
{
    std::atomic<int> calls{0};
    struct Counting : PMessageImplBase {
        explicit Counting(std::atomic<int> *c) : counter(c) { }
        bool messageArrived(const QString &) override
        {
            ++*counter;
            return false;
        }
        std::atomic<int> *counter;
    };
    {
        Counting impl(&calls);
        installMessageImpl(&impl, false, true);
        installMessageImpl(&impl, false, false);
        installMessageImpl(&impl, true, true); // moves it to this thread's list
        logToWindow(QStringLiteral("x"));
        EXPECT_EQ(calls, 1);
    }
    logToWindow(QStringLiteral("y"));
    EXPECT_EQ(calls, 1);
}

TEST_F(PMessageTest, MessageModeIsRestorable)
{
    RecordingImpl impl;
    installMessageImpl(&impl, true, true);
    const int previous = setMessageMode(MsgTargetWindow);
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(showMessageReply(QStringLiteral("a"), 4), -1);
    EXPECT_TRUE(impl.boxes.isEmpty());
    EXPECT_EQ(impl.notices.size(), 1);
    setMessageMode(previous);
    EXPECT_EQ(showMessageReply(QStringLiteral("b"), 4), MsgReplyOk);
}

TEST_F(PMessageTest, MessagesAreLoggedByTarget)
{
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("msg.log"));
    setMessageLogFile(logFile);
    setMessageMode(MsgTargetStringLog | MsgTargetFileLog);
    showMessage(QStringLiteral("eins"));
    logMessage(QStringLiteral("zwei"));
    EXPECT_EQ(messageLogText(), QStringLiteral("eins\nzwei"));
    EXPECT_EQ(readFile(logFile), QByteArray("eins\n"));
}

TEST_F(PMessageTest, MessagesToFileDivertEverything)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("all.log"));
    RecordingImpl impl;
    installMessageImpl(&impl, true, true);

    EXPECT_EQ(startMessagesToFile(file), 0);
    EXPECT_EQ(showMessageReply(QStringLiteral("Frage"), 4), -1);
    logMessage(QStringLiteral("notiz"));
    EXPECT_TRUE(impl.boxes.isEmpty());
    EXPECT_TRUE(messageLogText().isNull());
    EXPECT_EQ(readFile(file), QByteArray("Frage\nnotiz\n"));

    EXPECT_EQ(stopMessagesToFile(), 0);
    EXPECT_EQ(showMessageReply(QStringLiteral("Frage"), 4), MsgReplyOk);
    EXPECT_EQ(impl.boxes.size(), 1);
}

TEST_F(PMessageTest, ScriptErrorCarriesChainTextAndDetails)
{
    mzComPtrT<mzIException> inner = mzComCreateException(mzComStringC("inner source"), mzComStringC("inner\ntext"));
    mzComPtrT<mzIException> head =
            mzComCreateException(mzComStringC("head source"), mzComStringC("lib.vbs(12) boom"), inner.get());
    RecordingImpl impl;
    installMessageImpl(&impl, true, true);

    EXPECT_EQ(showScriptError(head), MsgReplyOk);
    ASSERT_EQ(impl.boxes.size(), 1);
    EXPECT_TRUE(impl.boxes.first().startsWith(u'\n'));
    EXPECT_TRUE(impl.boxes.first().contains(QStringLiteral("inner source")));
    EXPECT_EQ(impl.lastDetails.value(QStringLiteral("exception")), QVariant(true));
    EXPECT_EQ(impl.lastDetails.value(QStringLiteral("exception_text_formatted")).toString(),
              QStringLiteral("Fehler: lib.vbs(12) boom\nhead source\n"));
    EXPECT_EQ(impl.lastDetails.value(QStringLiteral("exception_details_formatted")).toString(),
              QStringLiteral("<a href=\"lib.vbs(12) boom\">lib.vbs(12) boom</a>:head source<br>"
                             "inner<br>text:inner source<br>"));

    showScriptError(head, mzComStringC("  eigener Text "));
    EXPECT_EQ(impl.boxes.last(), QStringLiteral("  eigener Text "));
    EXPECT_EQ(impl.lastDetails.value(QStringLiteral("exception_text_formatted")).toString(),
              QStringLiteral("Fehler: lib.vbs(12) boom\nhead source\neigener Text"));
}

TEST_F(PMessageTest, StackLinesBecomeLinks)
{
    mzComPtrT<mzIException> e = mzComCreateException(
            mzComStringC("main.vbs(3): Start\nohne Position\n"), mzComStringC("Fehler [Stack]"));
    const messageDetailsHash details = exceptionDetails(e, QString());
    EXPECT_EQ(details.value(QStringLiteral("exception_details_formatted")).toString(),
              QStringLiteral("<br>Fehler [Stack]<br>"
                             "<a href=\"main.vbs(3)\">main.vbs(3)</a>: Start<br>"
                             "ohne Position<br>"
                             "<br>"));
    EXPECT_TRUE(exceptionDetails(mzComPtrT<mzIException>(), QStringLiteral("x")).isEmpty());
}
