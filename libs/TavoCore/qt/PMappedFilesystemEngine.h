#pragma once
// The engine of a mapped mount: the program names files below the mount
// point while the data lies below the target. It forwards to the engine of
// the target path, translating the names that go down to the target and the
// names that come back to the program's view.

#include "TavoCore/qt/PAbstractFileEngine.h"

class PMappedFilesystemEngine : public PFileEngineDelegate
{
public:
    // Takes over the engine of the target path.
    PMappedFilesystemEngine(const QString &mountPoint, const QString &target, QAbstractFileEngine *engine);
    ~PMappedFilesystemEngine() override;

    // Program view to target view and back; a path outside the prefix passes
    // unchanged. The prefix is compared with native separators, character by
    // character and with case; the rest keeps the caller's separators.
    QString mapTo(const QString &path) const;
    QString mapFrom(const QString &path) const;

    bool copy(const QString &newName) override;
    bool rename(const QString &newName) override;
    bool renameOverwrite(const QString &newName) override;
    bool link(const QString &newName) override;
    bool mkdir(const QString &dirName, bool createParentDirectories,
               std::optional<QFile::Permissions> permissions = std::nullopt) const override;
    bool rmdir(const QString &dirName, bool recurseParentDirectories) const override;
    QString fileName(FileName file = DefaultName) const override;
    void setFileName(const QString &file) override;
    // The target folder's names; Qt joins them to the program-side folder,
    // so every entry resolves to a mapped engine again.
    Iterator *beginEntryList(QDir::Filters filters, const QStringList &filterNames) override;

private:
    QString m_mountPoint;
    QString m_target;
};
