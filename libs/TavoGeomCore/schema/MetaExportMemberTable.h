#pragma once
// The part members an assembly export has added so far, and how a mate
// between two of them is named and where it goes.
//
// Every added member (part or sub-assembly) raises the counter; a part
// member gets the new count as its serial, with its 0-based position among
// the MEMBER children of its assembly document and its member path "@i@j..@1"
// (its own 1-based index, then its assembly's in the parent, up to the
// root's 1).

#include "TavoGeomCore/schema/m3dAsm.h"

#include <QHash>
#include <QList>
#include <QString>

class MetaExportMemberTableC
{
public:
    explicit MetaExportMemberTableC(bool exportSubAssemblyStructure = false);

    bool exportSubAssemblyStructure() const { return m_exportSubAssemblyStructure; }
    void setExportSubAssemblyStructure(bool on) { m_exportSubAssemblyStructure = on; }

    // A sub-assembly member was added.
    void countMember() { ++m_memberCounter; }
    // A part member of the item at the index in its document with the member
    // path (1-based indices, root first); returns its serial.
    int addPartMember(const void *item, int indexInDocument, const QList<int> &memberPath);
    int memberCount() const { return m_memberCounter; }
    // 0 for an item not exported as a part member.
    int serialOf(const void *item) const { return m_serialByItem.value(item, 0); }
    int indexOf(int serial) const { return m_indexBySerial.value(serial, -1); }
    QString pathOf(int serial) const { return m_pathBySerial.value(serial); }
    // Every part member's item with its serial.
    const QHash<const void *, int> &serialsByItem() const { return m_serialByItem; }

    // The member names of a mate between the members of serial1 and serial2
    // and the assembly document that receives it: the root document without
    // the sub-assembly structure, else the common ancestor of both members.
    void resolveMateAssembly(m3dAsmC &assembly, QString &name1, QString &name2, const QString &connection1,
                             const QString &connection2, int serial1, int serial2,
                             const m3dDocumentC &rootDocument) const;
    // Drops the trailing "@" parts that both names share (keeping each name
    // and at least one index) and returns them as integers, root first.
    static QList<int> splitMatePaths(QString &name1, QString &name2);
    // "@" and each index of the path from the member up to the root.
    static QString pathText(const QList<int> &memberPath);

private:
    bool m_exportSubAssemblyStructure;
    int m_memberCounter = 0;
    QHash<const void *, int> m_serialByItem;
    QHash<int, int> m_indexBySerial;
    QHash<int, QString> m_pathBySerial;
};
