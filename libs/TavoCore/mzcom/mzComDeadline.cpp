#include "TavoCore/mzcom/mzComDeadline.h"

#include <chrono>

namespace {
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

mzComDeadlineC::mzComDeadlineC(uint32_t timeoutMs)
    : m_deadlineMs(0), m_never(timeoutMs == 0xffffffffu)
{
    if (!m_never)
        m_deadlineMs = nowMs() + int64_t(timeoutMs);
}

bool mzComDeadlineC::isReached()
{
    if (m_never)
        return false;
    if (!m_reached && nowMs() >= m_deadlineMs)
        m_reached = true;
    return m_reached;
}
