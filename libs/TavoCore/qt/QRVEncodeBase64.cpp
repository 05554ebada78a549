#include "TavoCore/qt/QRVEncodeBase64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const int kGroupsPerLine = 19; // 76 characters

// The 6-bit value of a Base64 character, 0 for "=", -1 outside the alphabet.
int digitValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return 0;
    return -1;
}

} // namespace

QString QRVEncodeBase64::name() const
{
    return QStringLiteral("base64");
}

QByteArray QRVEncodeBase64::encode(const QByteArray &data) const
{
    const auto *in = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    QByteArray out;
    out.reserve(n / 3 * 4 + n / 57 * 2 + 4);
    qsizetype i = 0;
    int groups = 0;
    for (; i + 3 <= n; i += 3) {
        const uint v = uint(in[i]) << 16 | uint(in[i + 1]) << 8 | in[i + 2];
        out.append(kAlphabet[v >> 18]).append(kAlphabet[(v >> 12) & 63]);
        out.append(kAlphabet[(v >> 6) & 63]).append(kAlphabet[v & 63]);
        if (++groups == kGroupsPerLine) {
            out.append("\r\n");
            groups = 0;
        }
    }
    if (n - i == 1) {
        const uint v = uint(in[i]) << 16;
        out.append(kAlphabet[v >> 18]).append(kAlphabet[(v >> 12) & 63]).append("==");
    } else if (n - i == 2) {
        const uint v = uint(in[i]) << 16 | uint(in[i + 1]) << 8;
        out.append(kAlphabet[v >> 18]).append(kAlphabet[(v >> 12) & 63]).append(kAlphabet[(v >> 6) & 63]).append('=');
    }
    return out;
}

QByteArray QRVEncodeBase64::decode(const QByteArray &data) const
{
    const qsizetype n = data.size();
    QByteArray out;
    out.reserve(n / 4 * 3);
    qsizetype i = 0;
    while (i + 3 < n) {
        char group[4];
        int count = 0;
        while (count < 4 && i < n) {
            const char c = data[i++];
            if (digitValue(c) >= 0)
                group[count++] = c;
        }
        if (count < 4)
            break;
        const uint v = uint(digitValue(group[0])) << 18 | uint(digitValue(group[1])) << 12
            | uint(digitValue(group[2])) << 6 | uint(digitValue(group[3]));
        out.append(char(v >> 16));
        if (group[3] == '=' && group[2] == '=')
            continue;
        out.append(char((v >> 8) & 0xFF));
        if (group[3] == '=')
            continue;
        out.append(char(v & 0xFF));
    }
    return out;
}
