#pragma once
// Enciphered files: the nine-byte marker "CSBINF001" (also "CRYPTIO01" on
// reading), then the content as one RC4 stream keyed afresh for the file.
// A PFile reads or writes them when its "mode" names "crypt" or "rc4".

#include "TavoCore/qt/PAbstractFileEngine.h"
#include "TavoCore/qt/PCryptRC4.h"
#include "TavoCore/qt/PEngineHandler.h"

// Deciphers what it reads and enciphers what it writes. The cipher only
// moves forward, so the engine cannot seek.
class PRC4FileEngine : public PFileEngineDelegate
{
public:
    static constexpr int markerSize = 9;

    PRC4FileEngine(QAbstractFileEngine *engine, const QByteArray &key);
    ~PRC4FileEngine() override;

    qint64 size() const override;
    qint64 pos() const override;
    bool seek(qint64 pos) override;
    bool isSequential() const override;
    qint64 write(const char *data, qint64 len) override;
    bool extension(Extension extension, const ExtensionOption *option = nullptr,
                   ExtensionReturn *output = nullptr) override;
    bool supportsExtension(Extension extension) const override;

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 readLineData(char *data, qint64 maxlen) override;

private:
    PCryptRC4 m_cipher;
};

class PRC4FileEngineHandler : public PAbstractFileEngineHandler
{
public:
    QStringList modes() const override;
    int headerSize() const override;
    PAbstractFileEngine *createReadEngine(const QByteArray &header, PAbstractFileEngine *engine,
                                          QObject *file) override;
    PAbstractFileEngine *createWriteEngine(PAbstractFileEngine *engine, QObject *file) override;
};
