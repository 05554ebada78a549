#include "TavoCore/win/PRegistry.h"

#include "TavoCore/mzcom/mzComResolver.h"

#include <QtEndian>

class PRegistryPrivate
{
public:
    REGSAM viewFlags = 0;
    int32_t lastError = ERROR_SUCCESS;
    HKEY connectedRoot = nullptr;
    HKEY hive = HKEY_CURRENT_USER;
    QString machine;

    void close()
    {
        if (connectedRoot) {
            RegCloseKey(connectedRoot);
            connectedRoot = nullptr;
        }
    }

    // Keeps the code; true when it is ERROR_SUCCESS.
    bool check(int32_t rc)
    {
        lastError = rc;
        return rc == ERROR_SUCCESS;
    }

    bool openKey(const QString &key, REGSAM access, HKEY *result)
    {
        return connectedRoot && check(RegOpenKeyEx(connectedRoot, key, access | viewFlags, result));
    }

    bool enumerate(const QString &key, QStringList &list, int32_t (*next)(HKEY, uint32_t, QString *))
    {
        HKEY h = nullptr;
        if (!openKey(key, KEY_READ, &h))
            return false;
        QString name;
        int32_t rc;
        for (uint32_t i = 0; (rc = next(h, i, &name)) == ERROR_SUCCESS; ++i)
            list.append(name);
        lastError = rc == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : rc;
        RegCloseKey(h);
        return lastError == ERROR_SUCCESS;
    }
};

namespace {

qsizetype utf16Units(const QByteArray &data)
{
    return data.size() / 2;
}

char16_t utf16Unit(const QByteArray &data, qsizetype i)
{
    return qFromLittleEndian<quint16>(data.constData() + 2 * i);
}

QString utf16Text(const QByteArray &data, qsizetype from, qsizetype count)
{
    QString out(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i)
        out[i] = QChar(utf16Unit(data, from + i));
    return out;
}

QByteArray stringData(const QString &text)
{
    QByteArray out((text.size() + 1) * 2, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), out.data() + 2 * i);
    return out;
}

// The texts of REG_MULTI_SZ data: up to each NUL, never past the data, ending
// at the first empty text.
QStringList multiStrings(const QByteArray &data)
{
    QStringList out;
    const qsizetype units = utf16Units(data);
    qsizetype pos = 0;
    while (pos < units) {
        qsizetype end = pos;
        while (end < units && utf16Unit(data, end) != 0)
            ++end;
        if (end == pos)
            break;
        out.append(utf16Text(data, pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// The store of the current user lives in the user folder, the local
// machine's in the setup folder.
QString storeFolder(HKEY hive)
{
    const char *variable = hive == HKEY_LOCAL_MACHINE ? "$TESSARO_SETUP" : "$TESSARO_USER";
    const QString folder = mzComResolve(mzComStringC(variable)).toQString();
    // Still a reference: the variable is known nowhere.
    return folder.startsWith(QLatin1Char('$')) ? QString() : folder;
}

const bool s_storeFolderProvider = (RegSetStoreFolderProvider(storeFolder), true);

} // namespace

PRegistry::PRegistry() : d(new PRegistryPrivate)
{
    open(HKEY_CURRENT_USER, QString(), 2);
}

PRegistry::~PRegistry()
{
    d->close();
}

void PRegistry::open(HKEY hive, const QString &machine, int viewKind)
{
    d->close();
    d->lastError = ERROR_SUCCESS;
    d->hive = hive;
    d->machine = machine;
    if (!d->machine.isEmpty() && !d->machine.startsWith(QLatin1Char('\\')))
        d->machine.prepend(QLatin1String("\\\\"));
    else if (d->machine.startsWith(QLatin1Char('\\')) && !d->machine.startsWith(QLatin1String("\\\\")))
        d->machine.prepend(QLatin1Char('\\'));

    switch (viewKind) {
    case 0:
        d->viewFlags = KEY_WOW64_32KEY;
        break;
    case 1:
        d->viewFlags = KEY_WOW64_64KEY;
        break;
    case 2:
        d->viewFlags = d->machine.isEmpty() ? 0 : KEY_WOW64_64KEY;
        break;
    default:
        d->viewFlags = 0;
        break;
    }
    d->check(RegConnectRegistry(d->machine, hive, &d->connectedRoot));
}

bool PRegistry::createKey(const QString &key)
{
    if (!d->connectedRoot)
        return false;
    HKEY h = nullptr;
    if (!d->check(RegCreateKeyEx(d->connectedRoot, key, KEY_ALL_ACCESS | d->viewFlags, &h)))
        return false;
    RegCloseKey(h);
    return true;
}

bool PRegistry::deleteKey(const QString &key)
{
    HKEY root = nullptr;
    if (!d->openKey(QString(), DELETE, &root))
        return false;
    d->check(RegDeleteKeyEx(root, key, d->viewFlags));
    RegCloseKey(root);
    return d->lastError == ERROR_SUCCESS;
}

bool PRegistry::keyExists(const QString &key)
{
    HKEY h = nullptr;
    if (!d->openKey(key, KEY_READ, &h))
        return false;
    RegCloseKey(h);
    return true;
}

bool PRegistry::setString(const QString &key, const QString &valueName, const QString &text)
{
    if (!d->connectedRoot)
        return false;
    HKEY h = nullptr;
    if (!d->check(RegCreateKeyEx(d->connectedRoot, key, KEY_ALL_ACCESS | d->viewFlags, &h)))
        return false;
    d->check(RegSetValueEx(h, valueName, REG_SZ, stringData(text)));
    RegCloseKey(h);
    return d->lastError == ERROR_SUCCESS;
}

bool PRegistry::subKeys(const QString &key, QStringList &list)
{
    return d->enumerate(key, list, RegEnumKeyEx);
}

bool PRegistry::valueNames(const QString &key, QStringList &list)
{
    return d->enumerate(key, list, RegEnumValue);
}

bool PRegistry::value(const QString &key, const QString &valueName, QVariant &value)
{
    HKEY h = nullptr;
    if (!d->openKey(key, KEY_READ, &h))
        return false;
    uint32_t type = REG_NONE;
    QByteArray data;
    const bool ok = d->check(RegQueryValueEx(h, valueName, &type, &data));
    RegCloseKey(h);
    if (!ok)
        return false;

    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        qsizetype units = utf16Units(data);
        while (units > 0 && utf16Unit(data, units - 1) == 0)
            --units;
        value = utf16Text(data, 0, units);
        break;
    }
    case REG_BINARY:
        value = data;
        break;
    case REG_DWORD:
        if (data.size() >= 4)
            value = qFromLittleEndian<qint32>(data.constData());
        break;
    case REG_MULTI_SZ:
        value = multiStrings(data);
        break;
    case REG_QWORD:
        if (data.size() >= 8)
            value = qlonglong(qFromLittleEndian<qint64>(data.constData()));
        break;
    default:
        break;
    }
    return true;
}

bool PRegistry::stringValue(const QString &key, const QString &valueName, QString &text)
{
    QVariant v;
    if (!value(key, valueName, v))
        return false;
    text = v.toString();
    return true;
}

int32_t PRegistry::lastError() const
{
    return d->lastError;
}

QString PRegistry::machine() const
{
    return d->machine;
}

REGSAM PRegistry::viewFlags() const
{
    return d->viewFlags;
}
