#include "TavoCore/qt/PConfig.h"

#include "TavoCore/qt/PConfig_p.h"
#include "TavoCore/qt/PConfigTextFormat.h"
#include "TavoCore/qt/PString.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

// A numbered list read without a maximum is not allowed to grow beyond this
// many entries: one key such as "File2000000000" must not exhaust memory.
const int MaxNumberedListSize = 1 << 16;

bool isDefaultBlockName(const QString &name)
{
    return name.compare(PConfig::DefaultBlockName, Qt::CaseInsensitive) == 0;
}

} // namespace

PConfigPrivate::PConfigPrivate(PConfig *owner, bool caseInsensitive)
    : PPrivateData<PConfig>(owner)
    , settings(new PConfigSettings(caseInsensitive, caseInsensitive))
    , defaultInputCharSet(QStringLiteral("ISO-8859-1"))
    , defaultOutputCharSet(QStringLiteral("UTF-8"))
    , languageCharSets(configLanguageCharSets())
{
}

// --- construction ----------------------------------------------------------

PConfig::PConfig(bool caseInsensitive)
    : d(new PConfigPrivate(this, caseInsensitive))
{
}

PConfig::PConfig(const QString &fileName, bool caseInsensitive)
    : PConfig(caseInsensitive)
{
    d->fileName = fileName;
    if (!fileName.isNull())
        load(fileName);
}

PRefPtr<PConfig> PConfig::create(bool caseInsensitive)
{
    return PRefPtr<PConfig>(new PConfig(caseInsensitive));
}

PRefPtr<PConfig> PConfig::createFromFile(const QString &fileName, bool caseInsensitive)
{
    return PRefPtr<PConfig>(new PConfig(fileName, caseInsensitive));
}

PConfig::~PConfig()
{
    if (d->flushOnDelete && isModified())
        save();
    clear();
    delete d;
}

// --- blocks and items --------------------------------------------------------

int PConfig::registerItem(int id, const QString &key, const QString &block, const QString &defaultText)
{
    if (const PRefPtr<PConfigItem> item = getItemById(id)) {
        item->applyDefault(defaultText);
        return 1;
    }
    {
        PWriteSpinLocker locker(&d->lock);
        if (!d->itemIds.contains(id)) // the first registration of an id stays
            d->itemIds.insert(id, qMakePair(key, block));
    }
    addItem(key, block, defaultText);
    return 1;
}

PRefPtr<PConfigItem> PConfig::addItem(const QString &key, const QString &block, const QString &value)
{
    return addBlock(block)->addItem(key, value, 0);
}

bool PConfig::removeItem(const QString &key, const QString &block)
{
    const PRefPtr<PConfigBlock> b = getBlock(block);
    return b && b->removeItem(key);
}

PRefPtr<PConfigBlock> PConfig::addBlock(const QString &name)
{
    if (PRefPtr<PConfigBlock> existing = getBlock(name))
        return existing;
    const PRefPtr<PConfigBlock> block = createBlock(d->settings, name);
    const QString normalized = d->normalizeBlockName(name);
    PWriteSpinLocker locker(&d->lock);
    // Another thread may have entered the name meanwhile; a name never has
    // two blocks.
    const auto it = d->blockIndex.constFind(normalized);
    if (it != d->blockIndex.cend())
        return *it;
    if (isDefaultBlockName(name))
        d->blocks.prepend(block);
    else
        d->blocks.append(block);
    d->blockIndex.insert(normalized, block);
    return block;
}

bool PConfig::removeBlock(const QString &name)
{
    const PRefPtr<PConfigBlock> block = getBlock(name);
    if (!block)
        return false;
    PWriteSpinLocker locker(&d->lock);
    for (qsizetype i = d->blocks.size() - 1; i >= 0; --i) {
        if (d->blocks.at(i).data() == block.data())
            d->blocks.removeAt(i);
    }
    d->blockIndex.remove(d->normalizeBlockName(name));
    return true;
}

int PConfig::save()
{
    PRecursiveMutexLocker fileLocker(&d->fileMutex);
    QString name;
    QTextStream *out;
    {
        PReadSpinLocker locker(&d->lock);
        name = d->fileName;
        out = d->outputStream;
    }
    if (!name.isEmpty()) {
        const int r = writeFile(name);
        rememberFileTime(name);
        return r;
    }
    if (out) {
        out->resetStatus();
        out->seek(0);
        out->resetStatus();
        return write(*out);
    }
    return -2;
}

PRefPtr<PConfigBlock> PConfig::createBlock(const PRefPtr<PConfigSettings> &settings, const QString &name)
{
    return PRefPtr<PConfigBlock>(new PConfigBlock(settings, name));
}

bool PConfig::merge(const PRefPtr<PConfig> &other)
{
    if (!other || other.data() == this)
        return true;
    QList<PRefPtr<PConfigBlock>> blocks;
    QString trailing;
    {
        PReadSpinLocker locker(&other->d->lock);
        blocks = other->d->blocks;
        trailing = other->d->trailingComment;
    }
    for (const PRefPtr<PConfigBlock> &b : qAsConst(blocks)) {
        const QString name = b->name();
        if (getBlock(name))
            addBlock(name)->merge(b);
        else
            addBlock(name)->copyFrom(b);
    }
    PWriteSpinLocker locker(&d->lock);
    d->trailingComment = trailing;
    return true;
}

// --- files -------------------------------------------------------------------

int PConfig::readFile(const QString &fileName, bool update)
{
    const QString expanded = expandVariables(fileName);
    if (expanded.isEmpty())
        return 0;
    QFile file(expanded);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists()) {
            // Present but unreadable: saving must not replace it.
            PWriteSpinLocker locker(&d->lock);
            d->damagedFile = expanded;
        }
        return 0;
    }
    const QByteArray bytes = file.readAll();
    const bool readError = file.error() != QFileDevice::NoError;
    file.close();

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QTextStream stream(&buffer);
    if (readError)
        stream.setStatus(QTextStream::ReadCorruptData);
    const int r = parse(stream, update);
    {
        PWriteSpinLocker locker(&d->lock);
        if (r == 1) {
            if (d->damagedFile == expanded)
                d->damagedFile.clear();
        } else {
            d->damagedFile = expanded;
        }
    }
    rememberFileTime(fileName);
    return r;
}

int PConfig::writeFile(const QString &fileName)
{
    const QString expanded = expandVariables(fileName);
    if (expanded.isEmpty())
        return -2;
    {
        PReadSpinLocker locker(&d->lock);
        if (!d->damagedFile.isEmpty() && d->damagedFile == expanded) {
            qWarning("PConfig: %s was not read completely; not writing over it", qPrintable(expanded));
            return -2;
        }
    }

    // Local files are replaced only once the new content is complete, so a
    // failed write leaves the old file in place.
    if (QFileInfo(expanded).isNativePath()) {
        QSaveFile file(expanded);
        file.setDirectWriteFallback(true);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            return -2;
        QTextStream stream(&file);
        int r = write(stream);
        if (r == 1 && !file.commit())
            r = -2;
        return r; // an uncommitted save file discards its content
    }

    QFile file(expanded);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return -2;
    QTextStream stream(&file);
    int r = write(stream);
    if (!file.flush())
        r = -2;
    file.close();
    return r;
}

int PConfig::load(const QString &fileName)
{
    {
        PWriteSpinLocker locker(&d->lock);
        d->fileName = fileName;
        d->inputStream = nullptr;
        d->outputStream = nullptr;
    }
    if (fileName.isNull())
        return -1;
    const int r = readFile(fileName, false);
    return r == -3 ? 0 : r;
}

int PConfig::loadFromStream(QTextStream &stream)
{
    {
        PWriteSpinLocker locker(&d->lock);
        d->fileName = QLatin1String("");
        d->inputStream = &stream;
    }
    const int r = parse(stream, false);
    return r == -3 ? 0 : r;
}

int PConfig::reload()
{
    QString name;
    QTextStream *in;
    {
        PReadSpinLocker locker(&d->lock);
        name = d->fileName;
        in = d->inputStream;
    }
    if (!name.isEmpty())
        return load(name);
    if (in)
        return loadFromStream(*in);
    return -2;
}

int PConfig::saveAs(const QString &fileName)
{
    const int r = writeFile(fileName);
    rememberFileTime(fileName);
    return r;
}

void PConfig::rememberFileTime(const QString &fileName)
{
    const QDateTime time = QFileInfo(expandVariables(fileName)).lastModified();
    PWriteSpinLocker locker(&d->lock);
    d->fileTime = time;
}

bool PConfig::changedOnDisk() const
{
    QString name;
    QDateTime time;
    {
        PReadSpinLocker locker(&d->lock);
        name = d->fileName;
        time = d->fileTime;
    }
    if (name.isEmpty())
        return false;
    // Two invalid times are equal: a file that is still missing is unchanged.
    return QFileInfo(expandVariables(name)).lastModified() != time;
}

int PConfig::updateConfigFile()
{
    PRecursiveMutexLocker fileLocker(&d->fileMutex);
    QString name;
    QTextStream *in;
    {
        PReadSpinLocker locker(&d->lock);
        name = d->fileName;
        in = d->inputStream;
    }
    if (!name.isEmpty()) {
        readFile(name, true);
    } else if (in) {
        in->seek(0);
        in->resetStatus();
        parse(*in, true);
    }
    return save();
}

int PConfig::reloadKeepingChanges()
{
    PRecursiveMutexLocker fileLocker(&d->fileMutex);
    QString name;
    QTextStream *in;
    {
        PReadSpinLocker locker(&d->lock);
        name = d->fileName;
        in = d->inputStream;
    }
    if (!name.isEmpty()) {
        discardUnmodified();
        return readFile(name, true);
    }
    if (in) {
        in->seek(0);
        in->resetStatus();
        discardUnmodified();
        return parse(*in, true);
    }
    return 1;
}

int PConfig::reloadIfChanged()
{
    return changedOnDisk() ? reloadKeepingChanges() : 0;
}

// --- queries ------------------------------------------------------------------

int PConfig::blockCount() const
{
    PReadSpinLocker locker(&d->lock);
    return int(d->blocks.size());
}

PRefPtr<PConfigBlock> PConfig::blockAt(int index) const
{
    PReadSpinLocker locker(&d->lock);
    return d->blocks.at(index);
}

int PConfig::indexOfBlock(const PRefPtr<PConfigBlock> &block) const
{
    PReadSpinLocker locker(&d->lock);
    for (qsizetype i = 0; i < d->blocks.size(); ++i) {
        if (d->blocks.at(i).data() == block.data())
            return int(i);
    }
    return -1;
}

PRefPtr<PConfigBlock> PConfig::getBlock(const QString &name) const
{
    const QString normalized = d->normalizeBlockName(name);
    PReadSpinLocker locker(&d->lock);
    return d->blockIndex.value(normalized);
}

bool PConfig::hasBlock(const QString &name) const
{
    return bool(getBlock(name));
}

QStringList PConfig::blocks() const
{
    QList<PRefPtr<PConfigBlock>> list;
    {
        PReadSpinLocker locker(&d->lock);
        list = d->blocks;
    }
    QStringList names;
    names.reserve(list.size());
    for (const PRefPtr<PConfigBlock> &b : qAsConst(list))
        names.append(b->name());
    return names;
}

void PConfig::findBlocks(const QString &prefix, QStringList &result) const
{
    const QString normalizedPrefix = d->normalizeBlockName(prefix);
    for (const QString &name : blocks()) {
        if (d->normalizeBlockName(name).startsWith(normalizedPrefix))
            result.append(name);
    }
}

QStringList PConfig::items(const QString &block) const
{
    QStringList keys;
    if (const PRefPtr<PConfigBlock> b = getBlock(block)) {
        const QList<PRefPtr<PConfigItem>> list = b->activeItems();
        keys.reserve(list.size());
        for (const PRefPtr<PConfigItem> &item : list)
            keys.append(item->key());
    }
    return keys;
}

void PConfig::findKeys(const QString &block, const QString &prefix, QStringList &result) const
{
    const PConfigSettings *settings = d->settings.data();
    const QString normalizedPrefix = PConfigSettings::normalizeKey(settings, prefix);
    for (const QString &key : items(block)) {
        if (PConfigSettings::normalizeKey(settings, key).startsWith(normalizedPrefix))
            result.append(key);
    }
}

PRefPtr<PConfigItem> PConfig::getItem(const QString &key, const QString &block) const
{
    // The hot path of every setting: the block is asked under the
    // configuration's lock (configuration before block is the lock order),
    // which spares counting a reference to it.
    const QString normalized = d->normalizeBlockName(block);
    PReadSpinLocker locker(&d->lock);
    const auto it = d->blockIndex.constFind(normalized);
    return it != d->blockIndex.cend() ? (*it)->getItem(key) : PRefPtr<PConfigItem>();
}

bool PConfig::hasItem(const QString &key, const QString &block) const
{
    return bool(getItem(key, block));
}

PRefPtr<PConfigValImpl> PConfig::value(const QString &key, const QString &block, const QString &defaultText)
{
    {
        const QString normalized = d->normalizeBlockName(block);
        PReadSpinLocker locker(&d->lock);
        const auto it = d->blockIndex.constFind(normalized);
        if (it != d->blockIndex.cend()) {
            if (PRefPtr<PConfigValImpl> v = (*it)->settingValue(key, defaultText))
                return v;
        }
    }
    return PRefPtr<PConfigValImpl>(new PConfigValImplNew(PRefPtr<PConfig>(this), key, block, defaultText));
}

void PConfig::readNumberedList(const QString &prefix, const QString &block, QStringList &list, int maximum)
{
    list.clear();
    const int limit = maximum < 0 ? MaxNumberedListSize : maximum;
    for (const QString &key : items(block)) {
        if (!key.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int n = QStringView(key).mid(prefix.size()).toInt(&ok, 10);
        if (!ok || n < 0 || n >= limit)
            continue;
        while (list.size() <= n)
            list.append(QString(QLatin1String("")));
        list[n] = value(key, block, QString())->toString();
    }
}

PRefPtr<PConfigItem> PConfig::getItemById(int id) const
{
    QPair<QString, QString> entry;
    {
        PReadSpinLocker locker(&d->lock);
        const auto it = d->itemIds.constFind(id);
        if (it == d->itemIds.cend())
            return PRefPtr<PConfigItem>();
        entry = *it;
    }
    return getItem(entry.first, entry.second);
}

bool PConfig::isModified() const
{
    PReadSpinLocker locker(&d->lock);
    for (const PRefPtr<PConfigBlock> &b : qAsConst(d->blocks)) {
        for (const PRefPtr<PConfigItem> &item : b->activeItems()) {
            if (item->value()->isModified())
                return true;
        }
    }
    return false;
}

// --- updates ------------------------------------------------------------------

bool PConfig::renameBlock(const QString &oldName, const QString &newName)
{
    if (getBlock(newName))
        return false;
    const PRefPtr<PConfigBlock> block = getBlock(oldName);
    if (!block)
        return false;
    PWriteSpinLocker locker(&d->lock);
    d->blockIndex.remove(d->normalizeBlockName(oldName));
    d->blockIndex.insert(d->normalizeBlockName(newName), block);
    block->setName(newName);
    return true;
}

void PConfig::writeNumberedList(const QString &prefix, const QString &block, const QStringList &list, int count)
{
    const int size = int(list.size());
    for (int i = 0; i < size; ++i)
        value(prefix + QString::number(i), block, QString())->setValue(list.at(i));
    if (count == -1)
        return;
    for (int i = size; i < count; ++i)
        value(prefix + QString::number(i), block, QString())->setValue(QString(QLatin1String("")));
}

void PConfig::discardUnmodified()
{
    for (int b = 0;; ++b) {
        PRefPtr<PConfigBlock> block;
        {
            PReadSpinLocker locker(&d->lock);
            if (b >= d->blocks.size())
                break;
            block = d->blocks.at(b);
        }
        const QString name = block->name();
        const QList<PRefPtr<PConfigItem>> list = block->activeItems();
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            const PRefPtr<PConfigItem> &item = list.at(i);
            if (!item->value()->isModified())
                removeItem(item->key(), name);
        }
    }
}

void PConfig::clear()
{
    QList<PRefPtr<PConfigBlock>> blocks;
    QHash<QString, PRefPtr<PConfigBlock>> index;
    QHash<int, QPair<QString, QString>> ids;
    {
        PWriteSpinLocker locker(&d->lock);
        blocks.swap(d->blocks);
        index.swap(d->blockIndex);
        ids.swap(d->itemIds);
    }
    // The blocks are released here, outside the lock.
}

// --- options ------------------------------------------------------------------

QString PConfig::fileName() const
{
    PReadSpinLocker locker(&d->lock);
    return d->fileName;
}

void PConfig::setFileName(const QString &fileName)
{
    PWriteSpinLocker locker(&d->lock);
    d->fileName = fileName;
}

void PConfig::setFlushOnDelete(bool on)
{
    PWriteSpinLocker locker(&d->lock);
    d->flushOnDelete = on;
}

void PConfig::setCaseInsensitive(bool on)
{
    PRecursiveMutexLocker locker(&d->settings->mutex());
    d->settings->setCaseInsensitiveKeys(on);
    d->settings->setCaseInsensitiveBlocks(on);
}

void PConfig::setCaseInsensitiveBlocks(bool on)
{
    d->settings->setCaseInsensitiveBlocks(on);
}

void PConfig::setMultiValue(bool on)
{
    d->settings->setMultiValue(on);
}

void PConfig::setDefaultInputCharSet(const QString &name)
{
    PRecursiveMutexLocker locker(&d->settings->mutex());
    d->defaultInputCharSet = name;
}

void PConfig::setDefaultOutputCharSet(const QString &name)
{
    PRecursiveMutexLocker locker(&d->settings->mutex());
    d->defaultOutputCharSet = name;
}

void PConfig::setKeepCharSet(bool on)
{
    PRecursiveMutexLocker locker(&d->settings->mutex());
    d->keepCharSet = on;
}

void PConfig::setConvertLanugageEntries(bool on)
{
    PRecursiveMutexLocker locker(&d->settings->mutex());
    d->convertLanugageEntries = on;
}

PRefPtr<PConfigSettings> PConfig::settings() const
{
    return d->settings;
}

QString PConfig::defaultInputCharSet() const
{
    PRecursiveMutexLocker locker(&d->settings->mutex());
    return d->defaultInputCharSet;
}

QString PConfig::defaultOutputCharSet() const
{
    PRecursiveMutexLocker locker(&d->settings->mutex());
    return d->defaultOutputCharSet;
}

bool PConfig::keepCharSet() const
{
    PRecursiveMutexLocker locker(&d->settings->mutex());
    return d->keepCharSet;
}

bool PConfig::convertLanugageEntries() const
{
    PRecursiveMutexLocker locker(&d->settings->mutex());
    return d->convertLanugageEntries;
}

QString PConfig::detectedCharSet() const
{
    PRecursiveMutexLocker locker(&d->settings->mutex());
    return d->detectedCharSet;
}

QString PConfig::trailingComment() const
{
    PReadSpinLocker locker(&d->lock);
    return d->trailingComment;
}

QHash<QString, QByteArray> PConfig::languageCharSets() const
{
    return d->languageCharSets; // fixed after construction
}
