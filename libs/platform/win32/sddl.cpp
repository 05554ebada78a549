#include "platform/win32/sddl.h"

#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr mode_t kReadWrite = S_IRUSR | S_IWUSR;

// Read and write bits (owner positions) of a rights field; false when it
// cannot be read.
bool rightsOf(const QString &field, mode_t *bits)
{
    *bits = 0;
    if (field.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        bool ok = false;
        const uint mask = field.mid(2).toUInt(&ok, 16);
        if (!ok)
            return false;
        // GENERIC_ALL, GENERIC_READ, GENERIC_WRITE and the standard file rights.
        if (mask & 0x10000000u)
            *bits |= kReadWrite;
        if (mask & (0x80000000u | 0x0001u))
            *bits |= S_IRUSR;
        if (mask & (0x40000000u | 0x0002u | 0x0004u))
            *bits |= S_IWUSR;
        return true;
    }
    if (field.size() % 2 != 0)
        return false;
    for (int i = 0; i < field.size(); i += 2) {
        const QString r = field.mid(i, 2).toUpper();
        if (r == QLatin1String("GA") || r == QLatin1String("FA") || r == QLatin1String("KA"))
            *bits |= kReadWrite;
        else if (r == QLatin1String("GR") || r == QLatin1String("FR") || r == QLatin1String("KR")
                 || r == QLatin1String("RC") || r == QLatin1String("RP"))
            *bits |= S_IRUSR;
        else if (r == QLatin1String("GW") || r == QLatin1String("FW") || r == QLatin1String("KW")
                 || r == QLatin1String("WP") || r == QLatin1String("WD") || r == QLatin1String("WO")
                 || r == QLatin1String("SD"))
            *bits |= S_IWUSR;
        else if (r != QLatin1String("GX") && r != QLatin1String("FX") && r != QLatin1String("KX")
                 && r != QLatin1String("CC") && r != QLatin1String("DC") && r != QLatin1String("LC")
                 && r != QLatin1String("SW") && r != QLatin1String("LO") && r != QLatin1String("DT")
                 && r != QLatin1String("CR"))
            return false;
    }
    return true;
}

// Shift of the owner bits for a trustee: 0 owner, 3 group, -1 everyone
// (all three), -2 root (no bits); false for an unknown abbreviation.
bool shiftOf(const QString &trustee, int *shift)
{
    const QString t = trustee.toUpper();
    if (t == QLatin1String("OW") || t == QLatin1String("CO"))
        *shift = 0;
    else if (t == QLatin1String("BU") || t == QLatin1String("AU") || t == QLatin1String("IU"))
        *shift = 3;
    else if (t == QLatin1String("WD"))
        *shift = -1;
    else if (t == QLatin1String("BA") || t == QLatin1String("SY") || t == QLatin1String("LA")
             || t.startsWith(QLatin1String("S-")))
        *shift = -2;
    else
        return false;
    return true;
}

mode_t spread(mode_t ownerBits, int shift)
{
    if (shift == -2)
        return 0;
    if (shift == -1)
        return ownerBits | (ownerBits >> 3) | (ownerBits >> 6);
    return ownerBits >> shift;
}

} // namespace

bool sddlToPermissions(const QString &sddl, uint32_t revision, mode_t *permissions)
{
    if (revision != SDDL_REVISION_1 || !permissions) {
        errno = EINVAL;
        return false;
    }
    mode_t allowed = 0;
    mode_t denied = 0;
    const QString text = sddl.trimmed();
    int pos = 0;
    while (pos < text.size()) {
        // Components: "O:sid", "G:sid", "D:flags(ace)(ace)...", "S:..."
        if (pos + 1 >= text.size() || text.at(pos + 1) != QLatin1Char(':')) {
            errno = EINVAL;
            return false;
        }
        const QChar kind = text.at(pos).toUpper();
        pos += 2;
        if (kind == QLatin1Char('O') || kind == QLatin1Char('G')) {
            while (pos < text.size() && !(text.at(pos).isUpper() && pos + 1 < text.size()
                                          && text.at(pos + 1) == QLatin1Char(':')))
                ++pos;
            continue;
        }
        if (kind != QLatin1Char('D') && kind != QLatin1Char('S')) {
            errno = EINVAL;
            return false;
        }
        // DACL flags such as "P" or "AI" precede the entries.
        while (pos < text.size() && text.at(pos).isLetter()
               && !(pos + 1 < text.size() && text.at(pos + 1) == QLatin1Char(':')))
            ++pos;
        while (pos < text.size() && text.at(pos) == QLatin1Char('(')) {
            const int end = text.indexOf(QLatin1Char(')'), pos);
            if (end < 0) {
                errno = EINVAL;
                return false;
            }
            const QStringList fields = text.mid(pos + 1, end - pos - 1).split(QLatin1Char(';'));
            pos = end + 1;
            mode_t bits = 0;
            int shift = 0;
            if (fields.size() != 6 || !rightsOf(fields.at(2), &bits) || !shiftOf(fields.at(5), &shift)) {
                errno = EINVAL;
                return false;
            }
            if (kind == QLatin1Char('S'))
                continue; // audit entries grant nothing
            const QString type = fields.at(0).toUpper();
            if (type == QLatin1String("A"))
                allowed |= spread(bits, shift);
            else if (type == QLatin1String("D"))
                denied |= spread(bits, shift);
            else {
                errno = EINVAL;
                return false;
            }
        }
    }
    *permissions = ((allowed & ~denied) | kReadWrite) & 0666;
    return true;
}
