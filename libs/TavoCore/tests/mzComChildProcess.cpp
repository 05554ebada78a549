#include "mzComChildProcess.h"

#include "marshalTestSupport.h"
#include "TavoCore/mzcom/marshal/mzComQueueManager.h"

#include "TavoCore/mzcom/mzComMutex.h"
#include "TavoCore/mzcom/mzComROT.h"
#include "TavoCore/mzcom/mzComSharedMemory.h"
#include "TavoCore/mzcom/rotSharedTable.h"
#include "TavoCore/mzcom/mzComString.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QProcessEnvironment>

#include <iostream>
#include <string>

namespace {

const char kModeVariable[] = "NPO_MZCOM_CHILD";

void answer(const std::string &text)
{
    std::cout << '@' << text << std::endl;
}

// Holds a named mutex; "unlock", "lock" and "exit" on standard input.
void holdMutex(const QString &idText)
{
    mzComPtrC opened;
    ASSERT_EQ(mzComGetMutex(mzIIDS(idText.toLatin1().constData()), mzComOpenCreate, opened), 0u);
    auto *mutex = static_cast<mzIComMutex *>(opened.get());
    ASSERT_EQ(mutex->lock(0, -1), 0u);
    answer("locked");
    std::string command;
    while (std::getline(std::cin, command) && command != "exit") {
        if (command == "unlock") {
            mutex->unlock();
            answer("unlocked");
        } else if (command == "lock") {
            answer(mutex->lock(0, -1) == 0 ? "locked" : "lock-failed");
        }
    }
}

class PlainObject : public mzComBaseC
{
};

// Publishes an object under the class id; "revoke", "connections" (the
// count of external connections) and "exit" on standard input. A callable object is a marshalling test target, reachable from
// other processes through this one's channels.
void publishObject(const QString &classText, bool callable)
{
    mzComPtrC table((new mzIComEngineROTLocal)->unknownInterface());
    auto *rot = static_cast<mzIComEngineROTLocal *>(static_cast<mzComBaseC *>(table.get()));
    mzComPtrC object;
    std::unique_ptr<mzComLocalCommunicationC> channel;
    if (callable) {
        mzComEnsureMarshalling();
        channel = startLocalChannel();
        MarshalTargetC::make(object);
    } else {
        object = static_cast<mzComBaseC *>(new PlainObject);
    }
    int32_t cookie = -1;
    const unsigned status
        = rot->registerActiveObject(object.get(), mzIIDS(classText.toLatin1().constData()), mzComROTPublish, &cookie);
    answer("registered " + std::to_string(status) + " " + std::to_string(cookie));
    std::string command;
    while (std::getline(std::cin, command) && command != "exit") {
        if (command == "revoke")
            answer("revoked " + std::to_string(rot->revokeActiveObject(cookie)));
        else if (command == "connections")
            answer("connections " + std::to_string(mzComExternalConnectionCount()));
    }
}

// Holds the lock of the running object table's shared block until killed.
void holdTableLock()
{
    mzComPtrC opened;
    ASSERT_EQ(mzComGetSharedMemory(rotSharedBlockId, rotSharedTable::ByteSize, mzComOpenExisting | mzComOpenCreate,
                                   opened),
              0u);
    auto *block = static_cast<mzIComSharedMemoryBlock *>(opened.get());
    ASSERT_EQ(block->lock(0, -1), 0u);
    answer("locked");
    std::string command;
    while (std::getline(std::cin, command) && command != "exit") {
    }
    block->unlock();
}

// Started as an application: writes its arguments and working folder to the
// file, then runs until "<file>.stop" exists.
void recordStart(const QString &file)
{
    QFile out(file + QLatin1String(".part"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write((QStringList(QDir::currentPath()) + QCoreApplication::arguments().mid(1)).join(QLatin1Char('\n')).toUtf8());
    out.close();
    ASSERT_TRUE(QFile::rename(out.fileName(), file));
    QDeadlineTimer deadline(60000);
    while (!QFile::exists(file + QLatin1String(".stop")) && !deadline.hasExpired())
        QThread::msleep(20);
}

} // namespace

mzComChildProcess::~mzComChildProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            kill();
    }
}

bool mzComChildProcess::start(const QByteArray &mode, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kModeVariable),
                       QString::fromLatin1(mode) + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QCoreApplication::applicationFilePath(),
                    { QStringLiteral("--gtest_filter=mzComChildProcess.Run") });
    return m_process.waitForStarted(30000);
}

bool mzComChildProcess::waitFor(const QByteArray &prefix, QByteArray *rest, int timeoutMs)
{
    const QByteArray marker = '@' + prefix;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end).trimmed();
            m_buffer.remove(0, end + 1);
            if (line.startsWith(marker)) {
                if (rest)
                    *rest = line.mid(marker.size()).trimmed();
                return true;
            }
        }
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
        m_buffer += m_process.readAllStandardOutput();
    }
}

void mzComChildProcess::send(const QByteArray &command)
{
    m_process.write(command + '\n');
    m_process.waitForBytesWritten(10000);
}

void mzComChildProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(30000);
}

// The child's side; the normal test run has nothing to do here.
TEST(mzComChildProcess, Run)
{
    const QStringList mode = QString::fromLocal8Bit(qgetenv(kModeVariable)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (mode.size() < 2)
        GTEST_SKIP() << "runs only as the child of a test";
    if (mode.at(0) == QLatin1String("hold-mutex"))
        holdMutex(mode.at(1));
    else if (mode.at(0) == QLatin1String("publish"))
        publishObject(mode.at(1), false);
    else if (mode.at(0) == QLatin1String("publish-callable"))
        publishObject(mode.at(1), true);
    else if (mode.at(0) == QLatin1String("hold-table"))
        holdTableLock();
    else if (mode.at(0) == QLatin1String("record"))
        recordStart(mode.at(1));
    else
        FAIL() << "unknown mode " << mode.at(0).toStdString();
}
