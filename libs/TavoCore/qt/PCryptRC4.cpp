#include "TavoCore/qt/PCryptRC4.h"

#include "TavoCore/qt/reference.h"

#include <QList>

#include <array>
#include <cstring>

namespace {

struct RC4State
{
    std::array<quint8, 256> s;
    quint8 i = 0;
    quint8 j = 0;
};

// Overwrites memory so that the compiler cannot drop the stores.
void wipe(void *data, size_t size)
{
    volatile unsigned char *p = static_cast<volatile unsigned char *>(data);
    while (size--)
        *p++ = 0;
}

} // namespace

class PCryptRC4Private : public PPrivateData<PCryptRC4>
{
public:
    using PPrivateData::PPrivateData;

    ~PCryptRC4Private() override
    {
        wipe(key, sizeof key);
        keyLength = 0;
        wipe(&state, sizeof state);
        for (RC4State &saved : savedStates)
            wipe(&saved, sizeof saved);
    }

    void schedule()
    {
        for (int n = 0; n < 256; ++n)
            state.s[n] = quint8(n);
        quint8 j = 0;
        for (int n = 0; n < 256; ++n) {
            // An empty key schedules without key bytes.
            const quint8 k = keyLength ? key[n % keyLength] : 0;
            j = quint8(j + state.s[n] + k);
            std::swap(state.s[n], state.s[j]);
        }
        state.i = 0;
        state.j = 0;
    }

    void apply(char *data, qint64 count)
    {
        quint8 i = state.i;
        quint8 j = state.j;
        auto &s = state.s;
        for (qint64 n = 0; n < count; ++n) {
            i = quint8(i + 1);
            j = quint8(j + s[i]);
            std::swap(s[i], s[j]);
            data[n] = char(quint8(data[n]) ^ s[quint8(s[i] + s[j])]);
        }
        state.i = i;
        state.j = j;
    }

    QList<RC4State> savedStates;
    RC4State state;
    unsigned char key[PCryptRC4::keyCapacity] = {};
    int keyLength = 0;
};

PCryptRC4::PCryptRC4() : d(new PCryptRC4Private(this))
{
    d->schedule();
}

PCryptRC4::PCryptRC4(const QByteArray &key) : d(new PCryptRC4Private(this))
{
    setKey(key);
}

PCryptRC4::~PCryptRC4()
{
    delete d;
}

void PCryptRC4::setKey(const QByteArray &key)
{
    // Keys longer than the buffer are cut; nothing is written past it.
    const int length = int(qMin<qsizetype>(key.size(), keyCapacity));
    wipe(d->key, sizeof d->key);
    std::memcpy(d->key, key.constData(), size_t(length));
    d->keyLength = length;
    d->schedule();
}

void PCryptRC4::crypt(char *data, qint64 count)
{
    if (data && count > 0)
        d->apply(data, count);
}

void PCryptRC4::crypt(QByteArray &data)
{
    if (!data.isEmpty())
        d->apply(data.data(), data.size());
}

QByteArray PCryptRC4::crypt(const QByteArray &data)
{
    QByteArray copy = data;
    crypt(copy);
    return copy;
}

void PCryptRC4::pushState(bool keepPosition)
{
    d->savedStates.append(d->state);
    if (!keepPosition)
        d->schedule();
}

void PCryptRC4::popState()
{
    if (!d->savedStates.isEmpty())
        d->state = d->savedStates.takeLast();
}

#ifndef NPO_CIPHER_KEY
#define NPO_CIPHER_KEY                                                                             \
    "ZQ1XB9LJ0PWE3SDN8VYC2KGH7RUT4MAF6OIQ5ZXB1LJ9PWE0SDN3VYC8KGH2RUT7MAF4OIQ6ZXB5LJ1PWE9SDN0VYC3KGH8RUT2MAF7O"
#endif

QByteArray defaultCipherKey()
{
    static const QByteArray key = [] {
        QByteArray configured = qgetenv("TESSARO_CIPHERKEY");
        return configured.isEmpty() ? QByteArray(NPO_CIPHER_KEY) : configured;
    }();
    return key;
}
