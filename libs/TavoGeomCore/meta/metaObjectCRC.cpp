#include "TavoGeomCore/meta/metaObjectCRC.h"

#include "TavoGeomCore/meta/metaTreeTextWriter.h"

#include <zlib.h>

namespace S = metaTreeStore;

namespace {
typedef metaObjectInterfaceHlpT<metaObjectCRCC> _i_metaObjectCustomStorageC_metaObjectCRCC_hlpC;
_i_metaObjectCustomStorageC_metaObjectCRCC_hlpC s_helper(&metaObjectCustomStorageC::registry(), 3);
} // namespace

metaTreeChecksumText::metaTreeChecksumText(metaTreePtrT subject, bool firstOnly)
    : m_firstOnly(firstOnly)
{
    S::walkPreOrderPruned(subject, firstOnly, [this](metaTreePtrT n, int) {
        if (S::isName(n)
            && metaInterfaceRegistry::knows(metaObjectCustomStorageC::registry(), S::text(n)))
            return false; // skipped with its subtree
        if (S::isValue(n))
            m_text += QLatin1String("VAL");
        else
            m_text += metaTreeTextWriter::tokenText(n);
        return true;
    });
    const QByteArray utf8 = m_text.toUtf8();
    m_crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(utf8.constData()),
                           uInt(utf8.size())));
}

int metaObjectCRCC::prepareWrite(metaTreePtrT)
{
    if (!m_node)
        return 0;
    metaTreePtrT subject = hasMOREF() ? objMOREF().target() : nullptr;
    if (!subject)
        subject = m_node->parent;
    if (!subject)
        return 0;
    const metaTreeChecksumText checksum(subject, true);
    CRCTYPE(0);
    CRCVALUE(int32_t(checksum.crc()));
    return 1;
}
