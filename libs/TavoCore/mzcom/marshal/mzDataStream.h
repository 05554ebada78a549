#pragma once
// The stream of everything the component model puts on a wire: channel frames
// and the packets inside them. Little-endian and Qt's stream version 9 (the
// Qt 4.3 format), whatever the Qt the peer was built with.

#include <QDataStream>
#include <QIODevice>

class mzDataStream : public QDataStream
{
public:
    mzDataStream() { setup(); }
    explicit mzDataStream(QIODevice *device) : QDataStream(device) { setup(); }
    mzDataStream(QByteArray *buffer, QIODevice::OpenMode mode) : QDataStream(buffer, mode) { setup(); }
    explicit mzDataStream(const QByteArray &bytes) : QDataStream(bytes) { setup(); }

private:
    void setup()
    {
        setByteOrder(QDataStream::LittleEndian);
        setVersion(9);
    }
};
