#include "TavoCore/qt/PZipDeleter.h"

#include "TavoCore/qt/PZipReader.h"
#include "TavoCore/qt/PZipWriter.h"
#include "TavoCore/qt/reference.h"

#include <QFile>

class PZipDeleterPrivate : public PPrivateData<PZipDeleter>
{
public:
    using PPrivateData::PPrivateData;

    QStringList queue;
    QSet<QString> queued;
    QString archiveName;
    QString backupName;

    // Copies the stored bytes of the reader's current entry into a new
    // entry of the writer.
    static int copyEntry(PZipReader &reader, PZipWriter &writer, const PZipFileInfo &info)
    {
        int result = reader.openCurrentFile(1);
        if (result != PZipOk)
            return result;
        result = writer.openRawFile(info);
        if (result != PZipOk) {
            reader.closeCurrentFile();
            return result;
        }
        char block[4096];
        for (;;) {
            const qint64 n = reader.read(block, sizeof block);
            if (n == 0)
                break;
            if (n < 0 || writer.write(block, n) != PZipOk) {
                result = PZipErrIo;
                break;
            }
        }
        const int closed = writer.closeRawFile(info);
        reader.closeCurrentFile();
        return result == PZipOk ? closed : result;
    }
};

PZipDeleter::PZipDeleter() : d(new PZipDeleterPrivate(this)) { }

PZipDeleter::~PZipDeleter()
{
    delete d;
}

int PZipDeleter::setFileName(const QString &archiveName)
{
    d->archiveName = archiveName;
    d->backupName = archiveName + QStringLiteral(".bak");
    return PZipOk;
}

QString PZipDeleter::fileName() const
{
    return d->archiveName;
}

QString PZipDeleter::backupName() const
{
    return d->backupName;
}

void PZipDeleter::add(const QString &entryName)
{
    if (!d->queued.contains(entryName)) {
        d->queued.insert(entryName);
        d->queue.append(entryName);
    }
}

bool PZipDeleter::contains(const QString &entryName) const
{
    return d->queued.contains(entryName);
}

QStringList PZipDeleter::queued() const
{
    return d->queue;
}

int PZipDeleter::execute()
{
    const auto finish = [this](int result) {
        d->queue.clear();
        d->queued.clear();
        return result;
    };
    if (d->archiveName.isEmpty())
        return finish(PZipErrParam);
    QFile::remove(d->backupName);
    if (!QFile::rename(d->archiveName, d->backupName))
        return finish(PZipErrIo);
    // On failure the earlier archive goes back to its name.
    const auto restore = [this] {
        QFile::remove(d->archiveName);
        QFile::rename(d->backupName, d->archiveName);
    };

    PZipReader reader;
    if (reader.open(d->backupName) != PZipOk) {
        restore();
        return finish(PZipErrIo);
    }
    PZipWriter writer;
    int result = writer.open(d->archiveName, 0);
    if (result != PZipOk) {
        reader.close();
        restore();
        return finish(result);
    }

    if (reader.goToFirstFile() != PZipOk)
        result = PZipErrIo;
    PZipFileInfo info;
    while (result == PZipOk) {
        result = reader.getCurrentFileInfo(&info);
        if (result != PZipOk) {
            result = result == PZipErrParam ? PZipErrParam : PZipErrIo;
            break;
        }
        if (!d->queued.contains(info.fileName())) {
            result = PZipDeleterPrivate::copyEntry(reader, writer, info);
            if (result != PZipOk)
                break;
        }
        result = reader.goToNextFile();
    }
    if (result == PZipOk || result == PZipEndOfList)
        result = writer.close();
    else
        writer.close();
    reader.close();
    if (result == PZipOk)
        QFile::remove(d->backupName);
    else
        restore();
    return finish(result);
}
