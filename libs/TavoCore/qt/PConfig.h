#pragma once
// One configuration file held in memory: an ordered list of named blocks,
// each an ordered list of items with their values. Shared through PRefPtr;
// create instances with PConfig::create or PConfig::createFromFile.
//
// File operations return 1 on success, 0 when the file cannot be opened for
// reading, -1 without a file name, and -2 when nothing could be written or the
// text stream reported an error.

#include "TavoCore/qt/PRefQObject.h"
#include "TavoCore/qt/PConfigBlock.h"
#include "TavoCore/qt/PConfigItem.h"
#include "TavoCore/qt/PConfigSettings.h"
#include "TavoCore/qt/PConfigValImpl.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QLatin1String>
#include <QString>
#include <QStringList>

class QTextStream;
class PConfigPrivate;

class PConfig : public PRefQObject
{
    Q_OBJECT

public:
    // Name of the block that holds the entries before a file's first header.
    static constexpr QLatin1String DefaultBlockName{"<default>"};

    static PRefPtr<PConfig> create(bool caseInsensitive);
    // A missing or unreadable file gives an empty configuration of that name.
    static PRefPtr<PConfig> createFromFile(const QString &fileName, bool caseInsensitive);

    ~PConfig() override;

    // --- blocks and items (changeable by derived classes) ---------------------
    // Registers (key, block) under an id and applies the default; always 1.
    virtual int registerItem(int id, const QString &key, const QString &block, const QString &defaultText);
    virtual PRefPtr<PConfigItem> addItem(const QString &key, const QString &block, const QString &value);
    virtual bool removeItem(const QString &key, const QString &block);
    // The block of that name, created when missing; "<default>" goes first.
    virtual PRefPtr<PConfigBlock> addBlock(const QString &name);
    virtual bool removeBlock(const QString &name);
    virtual int save();
    virtual PRefPtr<PConfigBlock> createBlock(const PRefPtr<PConfigSettings> &settings, const QString &name);
    virtual bool merge(const PRefPtr<PConfig> &other);
    // A stream on a device is decoded here from the device's current
    // position (byte-order mark, else the default input codec); a stream on
    // a string is read as it is. With update, values changed in memory win.
    virtual int parse(QTextStream &stream, bool update);
    virtual int readFile(const QString &fileName, bool update);
    virtual int write(QTextStream &stream);
    virtual int writeFile(const QString &fileName);

    // --- queries: never add anything ------------------------------------------
    int blockCount() const;
    PRefPtr<PConfigBlock> blockAt(int index) const;
    int indexOfBlock(const PRefPtr<PConfigBlock> &block) const;
    PRefPtr<PConfigBlock> getBlock(const QString &name) const;
    bool hasBlock(const QString &name) const;
    QStringList blocks() const;
    void findBlocks(const QString &prefix, QStringList &result) const;
    QStringList items(const QString &block) const;
    void findKeys(const QString &block, const QString &prefix, QStringList &result) const;
    PRefPtr<PConfigItem> getItem(const QString &key, const QString &block) const;
    bool hasItem(const QString &key, const QString &block) const;
    // The item's first value, or an unbound value answering the default; the
    // first write through it creates block and item.
    PRefPtr<PConfigValImpl> value(const QString &key, const QString &block,
                                  const QString &defaultText = QString());
    void readNumberedList(const QString &prefix, const QString &block, QStringList &list, int maximum = -1);
    PRefPtr<PConfigItem> getItemById(int id) const;
    // Whether any active value changed since the last reading or writing.
    bool isModified() const;

    // --- updates ---------------------------------------------------------------
    bool renameBlock(const QString &oldName, const QString &newName);
    void writeNumberedList(const QString &prefix, const QString &block, const QStringList &list, int count = -1);
    // Removes every active item whose value did not change since it was read.
    void discardUnmodified();
    // Removes every block; file name, codec options and trailing comment remain.
    void clear();

    // --- loading and saving ---------------------------------------------------
    int load(const QString &fileName);
    int loadFromStream(QTextStream &stream);
    int reload();
    int saveAs(const QString &fileName);
    bool changedOnDisk() const;
    // Takes over what others changed on disk, keeps local changes, writes back.
    int updateConfigFile();
    // Shows the file's entries again, keeping values changed in memory.
    int reloadKeepingChanges();
    int reloadIfChanged();
    void rememberFileTime(const QString &fileName);

    // --- options ---------------------------------------------------------------
    QString fileName() const;
    void setFileName(const QString &fileName);
    void setFlushOnDelete(bool on);
    void setCaseInsensitive(bool on);
    void setCaseInsensitiveBlocks(bool on);
    void setMultiValue(bool on);
    void setDefaultInputCharSet(const QString &name);
    void setDefaultOutputCharSet(const QString &name);
    void setKeepCharSet(bool on);
    void setConvertLanugageEntries(bool on);

    PRefPtr<PConfigSettings> settings() const;
    QString defaultInputCharSet() const;
    QString defaultOutputCharSet() const;
    bool keepCharSet() const;
    bool convertLanugageEntries() const;
    // Codec the last text was read with.
    QString detectedCharSet() const;
    // Comment lines after the last entry of the text last read.
    QString trailingComment() const;
    // Codec of each language whose texts are stored in their own code page.
    QHash<QString, QByteArray> languageCharSets() const;

protected:
    explicit PConfig(bool caseInsensitive);
    PConfig(const QString &fileName, bool caseInsensitive);

private:
    Q_DISABLE_COPY(PConfig)

    PConfigPrivate *d;
};
