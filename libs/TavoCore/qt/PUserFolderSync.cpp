#include "TavoCore/qt/PUserFolderSync.h"

#include "TavoCore/qt/PConfigCache.h"
#include "TavoCore/qt/PFileCopy.h"
#include "TavoCore/qt/PString.h"

#include <QDirIterator>

namespace {

const QString FileDatesBlock = QStringLiteral("FILEDATES");

// Merges or copies one default file into the user's folder under the rules
// for its key; the result of the copy, 1 when none failed.
int syncFile(const PPathName &entry, PPathName target, const QString &key, const PRefPtr<PConfig> &flagsConfig,
             const PRefPtr<PConfig> &datesConfig)
{
    bool merge = target.getExt().compare(QLatin1String("cfg"), Qt::CaseInsensitive) == 0;
    bool copy = !merge;
    bool checkDates = true;
    if (flagsConfig) {
        const PRefPtr<PConfigValImpl> flags = flagsConfig->value(QStringLiteral("FLAGS"), key);
        if (!flags->isEmpty()) {
            const QStringList words = splitQuoted(flags->toString().toUpper(), u',', u'"');
            if (words.contains(QLatin1String("MERGE"))) {
                merge = true;
                copy = false;
            }
            if (words.contains(QLatin1String("COPY"))) {
                copy = true;
                merge = false;
            }
            checkDates = words.contains(QLatin1String("NEWER")) || !words.contains(QLatin1String("ALWAYS"));
            if (words.contains(QLatin1String("NOTEXISTS")) && target.exists())
                merge = copy = false;
        }
    }

    if (checkDates) {
        PPathName source = entry;
        QDateTime modified;
        source.lastModified(modified, true);
        bool record = true;
        if (target.exists() && datesConfig) {
            const PRefPtr<PConfigValImpl> recorded = datesConfig->value(key, FileDatesBlock);
            if (!recorded->isEmpty()) {
                QDateTime taken = QDateTime::fromString(recorded->toString(), Qt::ISODate);
                taken.setTimeSpec(Qt::UTC);
                // A date that cannot be read counts as none, so that a damaged
                // entry does not hold the file back for ever.
                if (taken.isValid() && modified.secsTo(taken) >= 0)
                    merge = copy = record = false;
            }
        }
        // Also a file kept back by NOTEXISTS gets its date.
        if (datesConfig && record)
            datesConfig->value(key, FileDatesBlock)->setValue(modified.toUTC().toString(Qt::ISODate));
    }

    if (merge) {
        const PRefPtr<PConfig> user = PConfig::create(true);
        user->load(target.native());
        const PRefPtr<PConfig> defaults = PConfig::create(true);
        defaults->load(entry.native());
        user->merge(defaults);
        user->saveAs(target.native());
    } else if (copy) {
        const int copied = copyFile(target.native(), entry.native(), 0, CopyFileMessages(1));
        if (copied < 0)
            return copied;
    }
    return 1;
}

} // namespace

int syncFolder(const PPathName &destination, const PPathName &source, const PPathName &reference,
               PRefPtr<PConfig> flagsConfig, PRefPtr<PConfig> datesConfig, const QStringList *excluded)
{
    int result = 1;
    PPathName(destination).createDir(true);
    PPathName from = source;
    if (!from.toString().isEmpty() && from.exists()) {
        // Not recursive: subfolders are walked by the nested calls, so that
        // each gets its own reference. Hidden entries are not visited.
        QDirIterator it(from.native(), QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            PPathName entry(it.fileInfo());
            const PPathName name = entry.name();
            PPathName target = destination + name;
            const PPathName ref = reference + name;
            const QString key = ref.standard();
            if (excluded && excluded->contains(key))
                continue;
            if (it.fileInfo().isDir()) {
                if (!target.exists())
                    target.createDir(false);
                const int nested = syncFolder(target, entry, ref, flagsConfig, datesConfig, nullptr);
                if (nested < 0)
                    result = nested;
            } else if (it.fileInfo().isFile()) {
                const int copied = syncFile(entry, target, key, flagsConfig, datesConfig);
                if (copied < 0)
                    result = copied;
            }
        }
    }
    // Later readers load the changed files again.
    PConfigCache::instance()->forceCheck();
    return result;
}

int updateUserFolder(const QString &userFolder, const QString &defaultUserFolder)
{
    const PPathName user(expandVariables(userFolder));
    const PPathName defaults(expandVariables(defaultUserFolder));

    PRefPtr<PConfig> flags;
    PPathName flagsFile = defaults + QStringLiteral("defaultuser.cfg");
    if (flagsFile.exists())
        flags = PConfig::createFromFile(flagsFile.native(), true);
    const PPathName datesFile = user + QStringLiteral("user.cfg");
    const PRefPtr<PConfig> dates = PConfig::createFromFile(datesFile.native(), true);

    const int result = syncFolder(user, defaults, PPathName(), flags, dates, nullptr);
    if (dates->isModified())
        dates->saveAs(datesFile.native());
    PConfigCache::instance()->forceCheck();
    return result;
}
