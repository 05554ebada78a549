#pragma once
// The RC4 stream cipher, with its key kept so that the key stream can be
// restarted, and a stack of saved cipher states: a caller can encipher one
// value from the start of the key stream and then continue the running stream
// where it was.

#include <QByteArray>

class PCryptRC4Private;

class PCryptRC4
{
public:
    PCryptRC4();
    explicit PCryptRC4(const QByteArray &key);
    ~PCryptRC4();

    // Stores the key (at most keyCapacity bytes are used) and restarts the
    // key stream.
    void setKey(const QByteArray &key);

    // Combines the bytes in place with the key stream; consecutive calls
    // continue one stream, and deciphering is the same operation.
    void crypt(char *data, qint64 count);
    void crypt(QByteArray &data);
    QByteArray crypt(const QByteArray &data);

    void process(char *data, qint64 count) { crypt(data, count); }
    void process(QByteArray &data) { crypt(data); }
    QByteArray process(const QByteArray &data) { return crypt(data); }

    // Saves the current state; unless keepPosition is set, the next crypt
    // starts again at the beginning of the key stream.
    void pushState(bool keepPosition);
    // Makes the last saved state current; does nothing when none is saved.
    void popState();

    static constexpr int keyCapacity = 512;

private:
    Q_DISABLE_COPY(PCryptRC4)
    PCryptRC4Private *d;
};

// The key the library enciphers its own data with (stored passwords, files
// without a key of their own). A setting: the build may define
// NPO_CIPHER_KEY, and the environment variable TESSARO_CIPHERKEY, when set and
// not empty, replaces it for the process. Data enciphered with one value
// cannot be read with another.
QByteArray defaultCipherKey();
inline QByteArray defaultCryptKey()
{
    return defaultCipherKey();
}
