#include "TavoGeomCore/schema/MetaExportMemberTable.h"

MetaExportMemberTableC::MetaExportMemberTableC(bool exportSubAssemblyStructure)
    : m_exportSubAssemblyStructure(exportSubAssemblyStructure)
{
}

int MetaExportMemberTableC::addPartMember(const void *item, int indexInDocument, const QList<int> &memberPath)
{
    const int serial = ++m_memberCounter;
    m_serialByItem.insert(item, serial);
    m_indexBySerial.insert(serial, indexInDocument);
    m_pathBySerial.insert(serial, pathText(memberPath));
    return serial;
}

QString MetaExportMemberTableC::pathText(const QList<int> &memberPath)
{
    QString text;
    for (auto it = memberPath.crbegin(); it != memberPath.crend(); ++it)
        text += QLatin1Char('@') + QString::number(*it);
    return text;
}

void MetaExportMemberTableC::resolveMateAssembly(m3dAsmC &assembly, QString &name1, QString &name2,
                                                 const QString &connection1, const QString &connection2,
                                                 int serial1, int serial2,
                                                 const m3dDocumentC &rootDocument) const
{
    name1.clear();
    name2.clear();
    if (!m_exportSubAssemblyStructure) {
        name1 = connection1 + QLatin1Char('@') + QString::number(indexOf(serial1) + 1);
        name2 = connection2 + QLatin1Char('@') + QString::number(indexOf(serial2) + 1);
        assembly = m3dAsmC(rootDocument.node(), false);
        return;
    }
    name1 = connection1 + pathOf(serial1);
    name2 = connection2 + pathOf(serial2);
    const QList<int> common = splitMatePaths(name1, name2);
    metaTreePtrT target = rootDocument.node();
    for (int i = 1; i < common.size() && target; ++i) {
        // A path that leads nowhere gives no document rather than a wrong one.
        const m3dMemberC member = m3dMembersC(target, false).at(common.at(i) - 1);
        target = member.node() ? m3dDocumentContainerC(member.node(), false).document().node() : nullptr;
    }
    assembly = m3dAsmC(target, false);
}

QList<int> MetaExportMemberTableC::splitMatePaths(QString &name1, QString &name2)
{
    const QStringList parts1 = name1.split(QLatin1Char('@'));
    const QStringList parts2 = name2.split(QLatin1Char('@'));
    const qsizetype n = qMin(parts1.size(), parts2.size());
    qsizetype shared = 0;
    while (shared < n - 2 && parts1.at(parts1.size() - 1 - shared) == parts2.at(parts2.size() - 1 - shared))
        ++shared;
    name1 = parts1.mid(0, parts1.size() - shared).join(QLatin1Char('@'));
    name2 = parts2.mid(0, parts2.size() - shared).join(QLatin1Char('@'));
    QList<int> path;
    for (qsizetype i = 0; i < shared; ++i)
        path.append(parts2.at(parts2.size() - 1 - i).toInt());
    return path;
}
