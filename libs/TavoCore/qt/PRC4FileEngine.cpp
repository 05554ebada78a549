#include "TavoCore/qt/PRC4FileEngine.h"

#include "TavoCore/qt/PFile.h"

#include <QVariant>

namespace {

const char kWrittenMarker[] = "CSBINF001";
const char kOlderMarker[] = "CRYPTIO01";

// The file's own key, else the built-in one.
QByteArray fileKey(QObject *file)
{
    QByteArray key;
    if (file) {
        const QVariant value = file->property("rc4key");
        key = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toLatin1();
    }
    return key.isEmpty() ? builtinFileKey() : key;
}

// Registered at library load; it creates the engine handler.
PRC4FileEngineHandler s_rc4Handler;

} // namespace

// ---------------------------------------------------------------------------
// PRC4FileEngine

PRC4FileEngine::PRC4FileEngine(QAbstractFileEngine *engine, const QByteArray &key)
    : PFileEngineDelegate(engine), m_cipher(key)
{
}

PRC4FileEngine::~PRC4FileEngine() = default;

qint64 PRC4FileEngine::size() const
{
    return PFileEngineDelegate::size() - markerSize;
}

qint64 PRC4FileEngine::pos() const
{
    return PFileEngineDelegate::pos() - markerSize;
}

bool PRC4FileEngine::seek(qint64)
{
    return false;
}

bool PRC4FileEngine::isSequential() const
{
    return true;
}

qint64 PRC4FileEngine::write(const char *data, qint64 len)
{
    QByteArray copy(data, len);
    m_cipher.crypt(copy);
    return PFileEngineDelegate::write(copy.constData(), copy.size());
}

bool PRC4FileEngine::extension(Extension extension, const ExtensionOption *option, ExtensionReturn *output)
{
    if (extension == AtEndExtension)
        return pos() >= size();
    // A mapping would show the enciphered bytes.
    if (extension == MapExtension || extension == UnMapExtension)
        return false;
    return PFileEngineDelegate::extension(extension, option, output);
}

bool PRC4FileEngine::supportsExtension(Extension extension) const
{
    return extension == AtEndExtension;
}

qint64 PRC4FileEngine::readData(char *data, qint64 maxlen)
{
    const qint64 n = PFileEngineDelegate::readData(data, maxlen);
    if (n > 0)
        m_cipher.crypt(data, n);
    return n;
}

qint64 PRC4FileEngine::readLineData(char *data, qint64 maxlen)
{
    const qint64 n = PFileEngineDelegate::readLineData(data, maxlen);
    if (n > 0)
        m_cipher.crypt(data, n);
    return n;
}

// ---------------------------------------------------------------------------
// PRC4FileEngineHandler

QStringList PRC4FileEngineHandler::modes() const
{
    return {QStringLiteral("crypt"), QStringLiteral("rc4")};
}

int PRC4FileEngineHandler::headerSize() const
{
    return PRC4FileEngine::markerSize;
}

PAbstractFileEngine *PRC4FileEngineHandler::createReadEngine(const QByteArray &header,
                                                             PAbstractFileEngine *engine, QObject *file)
{
    if (!header.startsWith(kWrittenMarker) && !header.startsWith(kOlderMarker))
        return nullptr;
    const QByteArray key = fileKey(file);
    const QByteArray rest = header.mid(PRC4FileEngine::markerSize);
    engine->unread(rest.constData(), rest.size());
    if (file)
        file->setProperty("crypted", true);
    return new PRC4FileEngine(engine, key);
}

PAbstractFileEngine *PRC4FileEngineHandler::createWriteEngine(PAbstractFileEngine *engine, QObject *file)
{
    // A file without its marker could not be read back: a failed marker
    // fails the open.
    if (engine->write(kWrittenMarker, PRC4FileEngine::markerSize) != PRC4FileEngine::markerSize)
        return nullptr;
    if (file)
        file->setProperty("crypted", true);
    return new PRC4FileEngine(engine, fileKey(file));
}
