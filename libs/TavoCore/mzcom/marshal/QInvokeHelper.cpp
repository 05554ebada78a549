#include "TavoCore/mzcom/marshal/QInvokeHelper.h"

#include "TavoCore/mzcom/marshal/mzComQueueManager_p.h"
#include "TavoCore/mzcom/mzComLog.h"

#include <QThread>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoCore.mzcom.io.server");

QInvokeHelper::QInvokeHelper(QThread *thread) : m_threadId(0)
{
    moveToThread(thread);
}

void QInvokeHelper::invokeCall(const mzComPtrC &object)
{
    mzComPtrT<mzIComCall> call(object);
    if (call)
        call->invokeCall();
}

void QInvokeHelper::invokeCalls()
{
    mzComQueueManagerCPrivate::instance()->processThreadCalls();
}

void QInvokeHelper::threadStarted()
{
    mzComQueueManagerCPrivate::instance()->ThreadStarted(this);
}

void QInvokeHelper::threadFinished()
{
    MZCOM_LOG(s_log, mzComLogDebug,
              QStringLiteral("thread %1/%2 has finished...")
                  .arg(mzComQueueManagerCPrivate::currentThreadId())
                  .arg(thread()->objectName()));
    mzComQueueManagerCPrivate::instance()->ThreadFinished(this);
    delete this;
}
