#include "TavoCore/qt/PFile.h"

#include "TavoCore/qt/PAbstractFileEngine.h"
#include "TavoCore/qt/PCryptRC4.h"

#include <QVariant>

PFile::PFile(const QString &name) : QFile(name) { }

PFile::PFile(QObject *parent) : QFile(parent) { }

PFile::PFile(const QString &name, QObject *parent) : QFile(name, parent) { }

PFile::~PFile() = default;

void PFile::introduceToEngine()
{
    if (auto *engine = dynamic_cast<PFileEngine *>(PAbstractFileEngine::engineOf(this)))
        engine->setFile(this);
}

bool PFile::open(OpenMode mode)
{
    introduceToEngine();
    return QFile::open(mode);
}

bool PFile::open(OpenMode mode, Permissions permissions)
{
    introduceToEngine();
    return QFile::open(mode, permissions);
}

PCryptedFile::PCryptedFile(const QString &name) : PFile(name)
{
    setProperty("rc4key", builtinFileKey());
    setMode(QStringLiteral("crypt"), true);
}

PCryptedFile::~PCryptedFile() = default;

bool PCryptedFile::setMode(const QString &mode, bool on)
{
    QStringList modes = property("mode").toString().split(u',', Qt::SkipEmptyParts);
    if (on) {
        if (!modes.contains(mode))
            modes.prepend(mode);
    } else {
        modes.removeAll(mode);
    }
    setProperty("mode", modes.join(u','));
    return true;
}

QByteArray builtinFileKey()
{
    return defaultCipherKey();
}
