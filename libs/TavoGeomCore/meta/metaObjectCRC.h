#pragma once
// Checksum records ("MOCRC"): a CRC-32 of a subtree, computed whenever the
// tree is written. The subject is the target of the record's "MOREF" child,
// or else the record's parent. Numbers, references and checksum records
// take no part in the checksum.

#include "TavoGeomCore/meta/metaObjectRef.h"

class metaObjectCRCC : public metaObjectCustomStorageC
{
public:
    static mzComStringC classKey() { return keyMOCRC(); }
    metaObjectCRCC() = default;
    metaObjectCRCC(metaTreePtrT node, bool owns) : metaObjectCustomStorageC(node, owns) {}
    static metaObjectCRCC newNode(bool owns) { return metaObjectCRCC(metaTreeStore::newName(QStringLiteral("MOCRC")), owns); }

    META_ATTR_INT(CRCTYPE)
    META_ATTR_INT(CRCVALUE)
    metaObjectRefC objMOREF() { return metaObjectRefC(getOrAddChild(metaObjectRefC::classKey()), false); }
    int hasMOREF() const { return hasChild(metaObjectRefC::classKey()) ? 1 : 0; }

    int prepareWrite(metaTreePtrT root) override;
};

// The checksum text of a subtree and its CRC-32 (the zlib CRC of its UTF-8
// bytes).
class metaTreeChecksumText
{
public:
    metaTreeChecksumText(metaTreePtrT subject, bool firstOnly);

    const QString &text() const { return m_text; }
    uint32_t crc() const { return m_crc; }
    bool firstOnly() const { return m_firstOnly; }

private:
    QString m_text;
    uint32_t m_crc = 0;
    bool m_firstOnly;
};
