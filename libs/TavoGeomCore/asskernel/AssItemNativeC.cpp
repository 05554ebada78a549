#include "TavoGeomCore/asskernel/AssItemNativeC.h"

#include <QSet>

AssItemNativeC::AssItemNativeC(AssMainC *main, AssItemC *parent, const QString &displayName,
                               const QString &itemName, const QString &key)
    : AssItemBaseAssemblyC(main, parent, displayName, itemName),
      m_key(key),
      m_cadSystem(QStringLiteral("default"))
{
    setItemKind(KindNative);
    setGeometryKind(1);
    setOwnInstance(true);
}

AssItemNativeC::~AssItemNativeC()
{
    deleteChildren();
    metaTreeStore::freeNode(m_userData);
    qDeleteAll(m_variants);
}

void AssItemNativeC::setPoolSettings(bool usePool, const QString &poolDirectory, const QString &projectFile)
{
    m_usePool = usePool ? 1 : 0;
    m_poolDirectory = poolDirectory;
    m_projectFile = projectFile;
}

QString AssItemNativeC::sanitizeFileName(const QString &name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString result = name;
    for (QChar &c : result)
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    return result;
}

QString AssItemNativeC::cadIdentFolder() const
{
    // Members of a native document lie in the folder of that document: the
    // outermost native item with an ident names the folder.
    QString folder = m_cadIdent;
    for (const AssItemC *up = parent(); up; up = up->parent()) {
        const auto *native = dynamic_cast<const AssItemNativeC *>(up);
        if (!native)
            break;
        if (!native->m_cadIdent.isEmpty())
            folder = native->m_cadIdent;
    }
    return folder;
}

QString AssItemNativeC::poolSubDir() const
{
    if (!m_relativePath.isEmpty())
        return m_relativePath;
    const QString ident = sanitizeFileName(m_cadIdent);
    if (m_usePool)
        return resolveRelativePath(m_cadSystem, ident, false);
    return resolveRelativePath(sanitizeFileName(cadIdentFolder()), ident, false);
}

QString AssItemNativeC::poolFileName() const
{
    if (!m_docFileName.isEmpty())
        return m_docFileName;
    return sanitizeFileName(m_cadIdent) + QStringLiteral(".pol");
}

QString AssItemNativeC::poolDir() const
{
    const PPathName base(m_usePool ? m_poolDirectory : PPathName(m_projectFile).path().toString());
    return (base + PPathName(poolSubDir())).standard();
}

QString AssItemNativeC::poolFilePath() const
{
    return resolveRelativePath(poolDir(), poolFileName(), false);
}

QString AssItemNativeC::tableFilePath() const
{
    PPathName path(poolFilePath());
    path.setExt(QStringLiteral("tab"));
    return path.native();
}

const AssVarRecordS *AssItemNativeC::findVariableByName(const QString &name) const
{
    for (const AssVarRecordS &record : m_varDescs)
        if (record.name == name)
            return &record;
    return nullptr;
}

const AssVarRecordS *AssItemNativeC::findVariableByTableName(const QString &tableName) const
{
    for (const AssVarRecordS &record : m_varDescs)
        if (record.tabName == tableName)
            return &record;
    return nullptr;
}

QString AssItemNativeC::variableNameOf(const QString &tableName) const
{
    const AssVarRecordS *record = findVariableByTableName(tableName);
    return record ? record->name : QString();
}

QString AssItemNativeC::tableNameOf(const QString &name) const
{
    const AssVarRecordS *record = findVariableByName(name);
    return record ? record->tabName : QString();
}

QString AssItemNativeC::uniqueVariableName(const QString &base) const
{
    const QString stem = base.isEmpty() ? QStringLiteral("\u00a7") : base;
    QSet<QString> taken;
    taken.reserve(m_varDescs.size());
    for (const AssVarRecordS &record : m_varDescs)
        taken.insert(record.name);
    QString candidate = stem;
    for (int n = 1; taken.contains(candidate); ++n)
        candidate = stem + QString::number(n);
    return candidate;
}

void AssItemNativeC::setUserData(metaTreePtrT node)
{
    if (node == m_userData)
        return;
    metaTreeStore::freeNode(m_userData);
    m_userData = node;
}
