#pragma once
// A point in time after which a run is to stop (the script thread bounds its
// runs with it). Measured on the monotonic clock, so changing the system time
// moves no deadline.

#include <cstdint>

class mzComDeadlineC
{
public:
    // A time-out of all bits set (-1) never expires; 0 is reached at once.
    explicit mzComDeadlineC(uint32_t timeoutMs);

    bool isNever() const { return m_never; }
    // True once the deadline has passed; stays true from then on.
    bool isReached();

private:
    int64_t m_deadlineMs;
    bool m_never;
    bool m_reached = false;
};
