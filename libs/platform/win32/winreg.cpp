#include "platform/win32/winreg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char kFormatName[] = "npordoscope registry";
const int kFormatVersion = 1;

QString foldName(const QString &name)
{
    return name.toCaseFolded();
}

struct RegValue
{
    QString name;
    uint32_t type = REG_NONE;
    QByteArray data;
};

// One key: sub-keys sorted by folded name for lookup and enumeration, values
// in creation order with an index by folded name.
struct RegNode
{
    QString name;
    QString key; // folded name
    std::vector<std::unique_ptr<RegNode>> children;
    std::vector<RegValue> values;
    QHash<QString, int> valueIndex;

    using Children = std::vector<std::unique_ptr<RegNode>>;

    Children::const_iterator lowerBound(const QString &foldedName) const
    {
        return std::lower_bound(children.begin(), children.end(), foldedName,
                                [](const std::unique_ptr<RegNode> &n, const QString &k) { return n->key < k; });
    }

    RegNode *child(const QString &foldedName) const
    {
        auto it = lowerBound(foldedName);
        return it != children.end() && (*it)->key == foldedName ? it->get() : nullptr;
    }

    // Returns null when a child of that name exists already.
    RegNode *addChild(const QString &childName)
    {
        const QString k = foldName(childName);
        auto it = lowerBound(k);
        if (it != children.end() && (*it)->key == k)
            return nullptr;
        auto node = std::make_unique<RegNode>();
        node->name = childName;
        node->key = k;
        return children.insert(it, std::move(node))->get();
    }

    bool removeChild(const QString &foldedName)
    {
        auto it = lowerBound(foldedName);
        if (it == children.end() || (*it)->key != foldedName)
            return false;
        children.erase(it);
        return true;
    }

    const RegValue *value(const QString &valueName) const
    {
        auto it = valueIndex.constFind(foldName(valueName));
        return it == valueIndex.constEnd() ? nullptr : &values[size_t(*it)];
    }

    // False when the name is taken already (only while loading a file).
    bool setValue(const QString &valueName, uint32_t type, const QByteArray &data, bool replace = true)
    {
        const QString k = foldName(valueName);
        auto it = valueIndex.constFind(k);
        if (it != valueIndex.constEnd()) {
            if (!replace)
                return false;
            RegValue &v = values[size_t(*it)];
            v.type = type;
            v.data = data;
            return true;
        }
        valueIndex.insert(k, int(values.size()));
        values.push_back(RegValue{valueName, type, data});
        return true;
    }

    bool removeValue(const QString &valueName)
    {
        auto it = valueIndex.find(foldName(valueName));
        if (it == valueIndex.end())
            return false;
        values.erase(values.begin() + *it);
        valueIndex.clear();
        for (size_t i = 0; i < values.size(); ++i)
            valueIndex.insert(foldName(values[i].name), int(i));
        return true;
    }
};

// ---------------------------------------------------------------------------
// Value data in the store file: the readable form when it gives back exactly
// the same bytes, otherwise the bytes in hexadecimal.

QByteArray utf16Data(const QString &text)
{
    QByteArray out;
    out.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        char b[2];
        qToLittleEndian<quint16>(c.unicode(), b);
        out.append(b, 2);
    }
    out.append('\0').append('\0');
    return out;
}

// UTF-16 units up to the first NUL, or all when there is none.
QString utf16Text(const QByteArray &data, qsizetype *consumedUnits = nullptr, qsizetype fromUnit = 0)
{
    const qsizetype units = data.size() / 2;
    QString out;
    qsizetype i = fromUnit;
    for (; i < units; ++i) {
        const quint16 u = qFromLittleEndian<quint16>(data.constData() + 2 * i);
        if (u == 0)
            break;
        out.append(QChar(u));
    }
    if (consumedUnits)
        *consumedUnits = i - fromUnit;
    return out;
}

QByteArray multiStringData(const QStringList &texts)
{
    QByteArray out;
    for (const QString &t : texts)
        out += utf16Data(t);
    out.append('\0').append('\0');
    return out;
}

QJsonObject valueToJson(const RegValue &v)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), v.name);
    o.insert(QStringLiteral("type"), qint64(v.type));
    switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        const QString text = utf16Text(v.data);
        if (utf16Data(text) == v.data) {
            o.insert(QStringLiteral("text"), text);
            return o;
        }
        break;
    }
    case REG_MULTI_SZ: {
        QStringList texts;
        qsizetype pos = 0;
        const qsizetype units = v.data.size() / 2;
        while (pos < units) {
            qsizetype n = 0;
            const QString t = utf16Text(v.data, &n, pos);
            if (t.isEmpty())
                break;
            texts.append(t);
            pos += n + 1;
        }
        if (multiStringData(texts) == v.data) {
            o.insert(QStringLiteral("texts"), QJsonArray::fromStringList(texts));
            return o;
        }
        break;
    }
    case REG_DWORD:
        if (v.data.size() == 4) {
            o.insert(QStringLiteral("number"), qint64(qFromLittleEndian<quint32>(v.data.constData())));
            return o;
        }
        break;
    case REG_QWORD:
        if (v.data.size() == 8) {
            // As text: a JSON number cannot carry 64 bits.
            o.insert(QStringLiteral("number"),
                     QString::number(qFromLittleEndian<quint64>(v.data.constData())));
            return o;
        }
        break;
    default:
        break;
    }
    o.insert(QStringLiteral("hex"), QString::fromLatin1(v.data.toHex()));
    return o;
}

bool valueFromJson(const QJsonObject &o, RegNode *node)
{
    const QJsonValue nameV = o.value(QStringLiteral("name"));
    const QJsonValue typeV = o.value(QStringLiteral("type"));
    if (!nameV.isString() || !typeV.isDouble())
        return false;
    const double typeD = typeV.toDouble();
    if (typeD < 0 || typeD > 0xFFFFFFFFu || typeD != double(qint64(typeD)))
        return false;
    const uint32_t type = uint32_t(qint64(typeD));
    QByteArray data;
    if (o.contains(QStringLiteral("hex"))) {
        const QJsonValue h = o.value(QStringLiteral("hex"));
        if (!h.isString())
            return false;
        const QByteArray hex = h.toString().toLatin1();
        if (hex.size() % 2 != 0 || !std::all_of(hex.begin(), hex.end(), [](char c) { return isxdigit(uchar(c)); }))
            return false;
        data = QByteArray::fromHex(hex);
    } else if (o.contains(QStringLiteral("text"))) {
        const QJsonValue t = o.value(QStringLiteral("text"));
        if (!t.isString())
            return false;
        data = utf16Data(t.toString());
    } else if (o.contains(QStringLiteral("texts"))) {
        const QJsonValue t = o.value(QStringLiteral("texts"));
        if (!t.isArray())
            return false;
        QStringList texts;
        for (const QJsonValue &e : t.toArray()) {
            if (!e.isString())
                return false;
            texts.append(e.toString());
        }
        data = multiStringData(texts);
    } else if (o.contains(QStringLiteral("number")) && type == REG_DWORD) {
        const QJsonValue n = o.value(QStringLiteral("number"));
        const double d = n.toDouble(-1);
        if (!n.isDouble() || d < 0 || d > 0xFFFFFFFFu || d != double(qint64(d)))
            return false;
        data.resize(4);
        qToLittleEndian<quint32>(quint32(qint64(d)), data.data());
    } else if (o.contains(QStringLiteral("number")) && type == REG_QWORD) {
        bool ok = false;
        const quint64 q = o.value(QStringLiteral("number")).toString().toULongLong(&ok);
        if (!ok)
            return false;
        data.resize(8);
        qToLittleEndian<quint64>(q, data.data());
    } else {
        return false;
    }
    return node->setValue(nameV.toString(), type, data, false);
}

QJsonObject nodeToJson(const RegNode &node, bool isRoot)
{
    QJsonObject o;
    if (!isRoot)
        o.insert(QStringLiteral("name"), node.name);
    if (!node.values.empty()) {
        QJsonArray values;
        for (const RegValue &v : node.values)
            values.append(valueToJson(v));
        o.insert(QStringLiteral("values"), values);
    }
    if (!node.children.empty()) {
        QJsonArray keys;
        for (const auto &c : node.children)
            keys.append(nodeToJson(*c, false));
        o.insert(QStringLiteral("keys"), keys);
    }
    return o;
}

bool nodeFromJson(const QJsonObject &o, RegNode *node, int depth)
{
    // Deeper than Windows allows (512 levels): not a file of ours.
    if (depth > 512)
        return false;
    const QJsonValue values = o.value(QStringLiteral("values"));
    if (!values.isUndefined()) {
        if (!values.isArray())
            return false;
        for (const QJsonValue &v : values.toArray())
            if (!v.isObject() || !valueFromJson(v.toObject(), node))
                return false;
    }
    const QJsonValue keys = o.value(QStringLiteral("keys"));
    if (!keys.isUndefined()) {
        if (!keys.isArray())
            return false;
        for (const QJsonValue &k : keys.toArray()) {
            if (!k.isObject())
                return false;
            const QJsonObject ko = k.toObject();
            const QJsonValue name = ko.value(QStringLiteral("name"));
            if (!name.isString() || name.toString().isEmpty() || name.toString().contains(QLatin1Char('\\')))
                return false;
            RegNode *child = node->addChild(name.toString());
            if (!child || !nodeFromJson(ko, child, depth + 1))
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------

struct FileStamp
{
    bool exists = false;
    qint64 mtimeNs = 0;
    qint64 size = 0;
    quint64 inode = 0;
    quint64 device = 0;

    static FileStamp of(const QByteArray &path)
    {
        FileStamp s;
        struct stat st;
        if (::stat(path.constData(), &st) == 0) {
            s.exists = true;
            s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            s.size = st.st_size;
            s.inode = st.st_ino;
            s.device = st.st_dev;
        }
        return s;
    }

    bool operator==(const FileStamp &o) const
    {
        return exists == o.exists && mtimeNs == o.mtimeNs && size == o.size && inode == o.inode
            && device == o.device;
    }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }
};

// Serialises writers of one store file across processes.
class StoreWriteLock
{
public:
    explicit StoreWriteLock(const QString &storePath)
    {
        const QString folder = QFileInfo(storePath).absolutePath();
        if (!QDir().mkpath(folder))
            return;
        const QByteArray lockPath = QFile::encodeName(storePath + QStringLiteral(".lock"));
        m_fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~StoreWriteLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

class RegStore
{
public:
    explicit RegStore(const QString &filePath) : m_path(filePath), m_nativePath(QFile::encodeName(filePath)) {}

    // f(const RegNode &root) -> result code
    template <class F> int32_t read(F &&f)
    {
        QMutexLocker locker(&m_mutex);
        const int32_t rc = refresh();
        if (rc != ERROR_SUCCESS)
            return rc;
        return f(static_cast<const RegNode &>(*m_root));
    }

    // f(RegNode &root, bool &changed) -> result code; saved when changed.
    template <class F> int32_t modify(F &&f)
    {
        QMutexLocker locker(&m_mutex);
        StoreWriteLock fileLock(m_path);
        if (!fileLock.isLocked())
            return ERROR_ACCESS_DENIED;
        int32_t rc = refresh();
        if (rc != ERROR_SUCCESS)
            return rc;
        bool changed = false;
        rc = f(*m_root, changed);
        if (changed) {
            const int32_t saved = save();
            if (saved != ERROR_SUCCESS)
                return saved;
        }
        return rc;
    }

private:
    int32_t refresh()
    {
        const FileStamp now = FileStamp::of(m_nativePath);
        if (m_root && now == m_stamp)
            return m_loadError;
        m_stamp = now;
        m_root = std::make_unique<RegNode>();
        m_loadError = ERROR_SUCCESS;
        if (!now.exists)
            return ERROR_SUCCESS;
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) {
            m_loadError = ERROR_CANTREAD;
        } else {
            QJsonParseError err;
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
            const QJsonObject top = doc.object();
            if (err.error != QJsonParseError::NoError || !doc.isObject()
                || top.value(QStringLiteral("format")).toString() != QLatin1String(kFormatName)
                || top.value(QStringLiteral("version")).toInt() != kFormatVersion
                || !top.value(QStringLiteral("root")).isObject()
                || !nodeFromJson(top.value(QStringLiteral("root")).toObject(), m_root.get(), 0)) {
                m_loadError = ERROR_BADDB;
            }
        }
        if (m_loadError != ERROR_SUCCESS)
            m_root = std::make_unique<RegNode>();
        return m_loadError;
    }

    int32_t save()
    {
        QJsonObject top;
        top.insert(QStringLiteral("format"), QLatin1String(kFormatName));
        top.insert(QStringLiteral("version"), kFormatVersion);
        top.insert(QStringLiteral("root"), nodeToJson(*m_root, true));
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(QJsonDocument(top).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
            // Forget the unsaved change: the next operation reads the file again.
            m_root.reset();
            return ERROR_CANTWRITE;
        }
        m_stamp = FileStamp::of(m_nativePath);
        return ERROR_SUCCESS;
    }

    const QString m_path;
    const QByteArray m_nativePath;
    QMutex m_mutex;
    std::unique_ptr<RegNode> m_root; // null until read
    FileStamp m_stamp;
    int32_t m_loadError = ERROR_SUCCESS;
};

} // namespace

// An open key: its store and its path there, as created (case kept).
struct HKEY__
{
    std::shared_ptr<RegStore> store;
    QStringList path;
    REGSAM access = 0;
};

namespace {

bool isPredefined(HKEY key)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(key);
    return v >= 0x80000000u && v <= 0x80000006u;
}

const char *hiveFileName(HKEY hive)
{
    if (hive == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (hive == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

struct RegGlobals
{
    QMutex mutex;
    QHash<QString, std::shared_ptr<RegStore>> stores;
    QSet<HKEY__ *> handles;
    QHash<uintptr_t, QString> folders;
    RegStoreFolderProvider provider = nullptr;
};

RegGlobals &globals()
{
    static RegGlobals g;
    return g;
}

// Set while the folder provider runs on this thread: a provider that expands
// variables may come back here through a registry lookup of its own.
thread_local bool t_inFolderProvider = false;

QString storeFilePath(HKEY hive)
{
    const char *name = hiveFileName(hive);
    if (!name)
        return QString();
    RegGlobals &g = globals();
    QString folder;
    RegStoreFolderProvider provider = nullptr;
    {
        QMutexLocker locker(&g.mutex);
        folder = g.folders.value(reinterpret_cast<uintptr_t>(hive));
        provider = g.provider;
    }
    if (folder.isEmpty() && provider && !t_inFolderProvider) {
        t_inFolderProvider = true;
        folder = provider(hive);
        t_inFolderProvider = false;
    }
    if (folder.isEmpty())
        return QString();
    return QDir::cleanPath(QDir(folder).absolutePath() + QLatin1Char('/') + QLatin1String(name)
                           + QStringLiteral(".reg"));
}

// The store and path that a key argument denotes.
struct ResolvedKey
{
    std::shared_ptr<RegStore> store;
    QStringList path;
    REGSAM access = 0;
};

int32_t resolveKey(HKEY key, ResolvedKey *out)
{
    if (isPredefined(key)) {
        HKEY storeHive = key;
        if (key == HKEY_CLASSES_ROOT) {
            storeHive = HKEY_CURRENT_USER;
            out->path = {QStringLiteral("Software"), QStringLiteral("Classes")};
        } else if (key != HKEY_CURRENT_USER && key != HKEY_LOCAL_MACHINE) {
            return ERROR_INVALID_HANDLE;
        }
        const QString file = storeFilePath(storeHive);
        if (file.isEmpty())
            return ERROR_PATH_NOT_FOUND;
        RegGlobals &g = globals();
        QMutexLocker locker(&g.mutex);
        std::shared_ptr<RegStore> &store = g.stores[file];
        if (!store)
            store = std::make_shared<RegStore>(file);
        out->store = store;
        out->access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    RegGlobals &g = globals();
    QMutexLocker locker(&g.mutex);
    if (!key || !g.handles.contains(key))
        return ERROR_INVALID_HANDLE;
    out->store = key->store;
    out->path = key->path;
    out->access = key->access;
    return ERROR_SUCCESS;
}

HKEY newHandle(const std::shared_ptr<RegStore> &store, const QStringList &path, REGSAM access)
{
    auto *h = new HKEY__{store, path, access};
    RegGlobals &g = globals();
    QMutexLocker locker(&g.mutex);
    g.handles.insert(h);
    return h;
}

QStringList splitSubKey(const QString &subKey)
{
    return subKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The node at a path, or null.
RegNode *findNode(const RegNode &root, const QStringList &path)
{
    RegNode *n = const_cast<RegNode *>(&root);
    for (const QString &segment : path) {
        n = n->child(foldName(segment));
        if (!n)
            return nullptr;
    }
    return n;
}

// The node of an open key. The classes root of a store that has no
// "Software\Classes" yet reads as an empty key.
const RegNode *keyNode(const RegNode &root, HKEY key, const ResolvedKey &k, int32_t *rc)
{
    static const RegNode empty;
    const RegNode *node = findNode(root, k.path);
    *rc = ERROR_SUCCESS;
    if (!node && isPredefined(key))
        return &empty;
    if (!node)
        *rc = ERROR_KEY_DELETED;
    return node;
}

// Runs f on the node of an open key, reading: f(const RegNode &) -> code.
template <class F> int32_t readKey(HKEY key, REGSAM needed, F &&f)
{
    ResolvedKey k;
    int32_t rc = resolveKey(key, &k);
    if (rc != ERROR_SUCCESS)
        return rc;
    if ((k.access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    return k.store->read([&](const RegNode &root) -> int32_t {
        int32_t found;
        const RegNode *node = keyNode(root, key, k, &found);
        return node ? f(*node) : found;
    });
}

// Runs f on the node of an open key, writing: f(RegNode &, bool &changed) -> code.
template <class F> int32_t modifyKey(HKEY key, const ResolvedKey &k, REGSAM needed, F &&f)
{
    if ((k.access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    return k.store->modify([&](RegNode &root, bool &changed) -> int32_t {
        RegNode *node = findNode(root, k.path);
        if (!node && !k.path.isEmpty() && isPredefined(key)) {
            // The classes root of a fresh store: make it on first write.
            node = &root;
            for (const QString &segment : k.path) {
                RegNode *c = node->child(foldName(segment));
                node = c ? c : node->addChild(segment);
            }
            changed = true;
        }
        if (!node)
            return ERROR_KEY_DELETED;
        return f(*node, changed);
    });
}

template <class F> int32_t modifyKey(HKEY key, REGSAM needed, F &&f)
{
    ResolvedKey k;
    const int32_t rc = resolveKey(key, &k);
    return rc != ERROR_SUCCESS ? rc : modifyKey(key, k, needed, std::forward<F>(f));
}

// The path of an existing sub-key, with the names' stored case.
int32_t existingPath(HKEY key, const ResolvedKey &k, const QString &subKey, QStringList *path)
{
    *path = k.path;
    return k.store->read([&](const RegNode &root) -> int32_t {
        int32_t found;
        const RegNode *node = keyNode(root, key, k, &found);
        if (!node)
            return found;
        for (const QString &segment : splitSubKey(subKey)) {
            node = node->child(foldName(segment));
            if (!node)
                return ERROR_FILE_NOT_FOUND;
            path->append(node->name);
        }
        return ERROR_SUCCESS;
    });
}

REGSAM accessOf(REGSAM asked)
{
    return asked & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
}

} // namespace

int32_t RegConnectRegistry(const QString &machineName, HKEY hive, HKEY *result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (!machineName.isEmpty())
        return ERROR_BAD_NETPATH;
    if (!isPredefined(hive))
        return ERROR_INVALID_HANDLE;
    ResolvedKey k;
    const int32_t rc = resolveKey(hive, &k);
    if (rc != ERROR_SUCCESS)
        return rc;
    *result = newHandle(k.store, k.path, KEY_ALL_ACCESS);
    return ERROR_SUCCESS;
}

int32_t RegOpenKeyEx(HKEY key, const QString &subKey, REGSAM access, HKEY *result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    ResolvedKey k;
    int32_t rc = resolveKey(key, &k);
    if (rc != ERROR_SUCCESS)
        return rc;
    QStringList path;
    rc = existingPath(key, k, subKey, &path);
    if (rc != ERROR_SUCCESS)
        return rc;
    *result = newHandle(k.store, path, accessOf(access));
    return ERROR_SUCCESS;
}

int32_t RegCreateKeyEx(HKEY key, const QString &subKey, REGSAM access, HKEY *result, uint32_t *disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    ResolvedKey k;
    int32_t rc = resolveKey(key, &k);
    if (rc != ERROR_SUCCESS)
        return rc;
    // Most calls find the key there already and need not write.
    QStringList path;
    rc = existingPath(key, k, subKey, &path);
    if (rc == ERROR_SUCCESS) {
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        *result = newHandle(k.store, path, accessOf(access));
        return ERROR_SUCCESS;
    }
    if (rc != ERROR_FILE_NOT_FOUND)
        return rc;
    bool created = false;
    rc = modifyKey(key, k, 0, [&](RegNode &node, bool &changed) -> int32_t {
        path = k.path;
        RegNode *n = &node;
        for (const QString &segment : splitSubKey(subKey)) {
            RegNode *c = n->child(foldName(segment));
            if (!c) {
                if (!(k.access & KEY_CREATE_SUB_KEY))
                    return ERROR_ACCESS_DENIED;
                c = n->addChild(segment);
                created = changed = true;
            }
            n = c;
            path.append(n->name);
        }
        return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = newHandle(k.store, path, accessOf(access));
    return ERROR_SUCCESS;
}

int32_t RegCloseKey(HKEY key)
{
    if (isPredefined(key))
        return ERROR_SUCCESS;
    RegGlobals &g = globals();
    QMutexLocker locker(&g.mutex);
    if (!key || !g.handles.remove(key))
        return ERROR_INVALID_HANDLE;
    locker.unlock();
    delete key;
    return ERROR_SUCCESS;
}

int32_t RegDeleteKeyEx(HKEY key, const QString &subKey, REGSAM /*access*/)
{
    const QStringList segments = splitSubKey(subKey);
    if (segments.isEmpty())
        return ERROR_ACCESS_DENIED; // never the open key itself
    return modifyKey(key, 0, [&](RegNode &node, bool &changed) -> int32_t {
        RegNode *parent = findNode(node, segments.mid(0, segments.size() - 1));
        RegNode *target = parent ? parent->child(foldName(segments.last())) : nullptr;
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        if (!target->children.empty())
            return ERROR_ACCESS_DENIED;
        parent->removeChild(target->key);
        changed = true;
        return ERROR_SUCCESS;
    });
}

int32_t RegDeleteValue(HKEY key, const QString &valueName)
{
    return modifyKey(key, KEY_SET_VALUE, [&](RegNode &node, bool &changed) -> int32_t {
        if (!node.removeValue(valueName))
            return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    });
}

int32_t RegEnumKeyEx(HKEY key, uint32_t index, QString *name)
{
    return readKey(key, KEY_ENUMERATE_SUB_KEYS, [&](const RegNode &node) -> int32_t {
        if (index >= node.children.size())
            return ERROR_NO_MORE_ITEMS;
        if (name)
            *name = node.children[index]->name;
        return ERROR_SUCCESS;
    });
}

int32_t RegEnumValue(HKEY key, uint32_t index, QString *name)
{
    return readKey(key, KEY_QUERY_VALUE, [&](const RegNode &node) -> int32_t {
        if (index >= node.values.size())
            return ERROR_NO_MORE_ITEMS;
        if (name)
            *name = node.values[index].name;
        return ERROR_SUCCESS;
    });
}

int32_t RegQueryValueEx(HKEY key, const QString &valueName, uint32_t *type, QByteArray *data)
{
    return readKey(key, KEY_QUERY_VALUE, [&](const RegNode &node) -> int32_t {
        const RegValue *v = node.value(valueName);
        if (!v)
            return ERROR_FILE_NOT_FOUND;
        if (type)
            *type = v->type;
        if (data)
            *data = v->data;
        return ERROR_SUCCESS;
    });
}

int32_t RegSetValueEx(HKEY key, const QString &valueName, uint32_t type, const QByteArray &data)
{
    return modifyKey(key, KEY_SET_VALUE, [&](RegNode &node, bool &changed) -> int32_t {
        const RegValue *v = node.value(valueName);
        if (!v || v->type != type || v->data != data) {
            node.setValue(valueName, type, data);
            changed = true;
        }
        return ERROR_SUCCESS;
    });
}

RegStoreFolderProvider RegSetStoreFolderProvider(RegStoreFolderProvider provider)
{
    RegGlobals &g = globals();
    QMutexLocker locker(&g.mutex);
    return std::exchange(g.provider, provider);
}

void RegSetStoreFolder(HKEY hive, const QString &folder)
{
    RegGlobals &g = globals();
    QMutexLocker locker(&g.mutex);
    if (folder.isEmpty())
        g.folders.remove(reinterpret_cast<uintptr_t>(hive));
    else
        g.folders.insert(reinterpret_cast<uintptr_t>(hive), folder);
}

QString RegStoreFilePath(HKEY hive)
{
    return storeFilePath(hive == HKEY_CLASSES_ROOT ? HKEY_CURRENT_USER : hive);
}
