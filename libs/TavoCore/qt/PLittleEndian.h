#pragma once
// Little-endian integers in memory buffers, read and written through a cursor
// that moves past each value. The storage layer encodes whole records this
// way and moves them with one read or write.

#include <QtEndian>

namespace PLittleEndian {

inline void putInt32(char *&p, qint32 value)
{
    qToLittleEndian(value, p);
    p += 4;
}

inline qint32 takeInt32(const char *&p)
{
    const qint32 value = qFromLittleEndian<qint32>(p);
    p += 4;
    return value;
}

// An offset of the given width: 8 bytes, or 4 bytes sign-extended on reading.
inline void putOffset(char *&p, qint64 value, int width)
{
    if (width == 8)
        qToLittleEndian(value, p);
    else
        qToLittleEndian(qint32(value), p);
    p += width;
}

inline qint64 takeOffset(const char *&p, int width)
{
    const qint64 value = width == 8 ? qFromLittleEndian<qint64>(p) : qint64(qFromLittleEndian<qint32>(p));
    p += width;
    return value;
}

} // namespace PLittleEndian
