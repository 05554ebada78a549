#include "TavoGeomCore/translator/PFormatCaps.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace {

enum : quint32 {
    ModeMask = 0x7,
    FlagHideInGui = 0x8,
    FlagScanMode = 0x10,
    FlagDetectMode = 0x20,
};

// The stream layout is fixed by the caches already written; the version only
// pins the encoding of texts and lists, which has not changed in Qt for long.
const QDataStream::Version StreamVersion = QDataStream::Qt_5_15;

quint32 flagsOf(const PFormatCapsItem &item)
{
    quint32 flags = quint32(item.mode) & ModeMask;
    if (item.hideInGui)
        flags |= FlagHideInGui;
    if (item.scanMode)
        flags |= FlagScanMode;
    if (item.detectMode)
        flags |= FlagDetectMode;
    return flags;
}

void writeItem(QDataStream &out, const PFormatCapsItem &item)
{
    out << qint32(item.costs) << item.name.toUtf8() << item.desc.toUtf8() << item.group.toUtf8()
        << item.toolbarBmp.toUtf8() << item.fileExt.toUtf8() << item.versions << item.versionDescs
        << item.options.toUtf8() << flagsOf(item);
}

// A damaged count must not make the stream reserve room for it: texts are
// read one by one while the data lasts.
QDataStream &readTextList(QDataStream &in, QStringList &list)
{
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString text;
        in >> text;
        if (in.status() == QDataStream::Ok)
            list.append(text);
    }
    return in;
}

bool readItem(QDataStream &in, PFormatCapsItem &item)
{
    qint32 costs = 0;
    QByteArray name, desc, group, toolbar, ext, options;
    QStringList versions, versionDescs;
    quint32 flags = 0;
    in >> costs >> name >> desc >> group >> toolbar >> ext;
    readTextList(in, versions);
    readTextList(in, versionDescs);
    in >> options >> flags;
    if (in.status() != QDataStream::Ok)
        return false;
    item.costs = costs;
    item.name = QString::fromUtf8(name);
    item.desc = QString::fromUtf8(desc);
    item.group = QString::fromUtf8(group);
    item.toolbarBmp = QString::fromUtf8(toolbar);
    item.fileExt = QString::fromUtf8(ext);
    item.versions = versions;
    item.versionDescs = versionDescs;
    item.options = QString::fromUtf8(options);
    item.mode = int(flags & ModeMask);
    item.hideInGui = flags & FlagHideInGui;
    item.scanMode = flags & FlagScanMode;
    item.detectMode = flags & FlagDetectMode;
    return true;
}

QString compareItems(const PFormatCapsItem &a, const PFormatCapsItem &b)
{
    if (a.name != b.name)
        return QStringLiteral("name: %1 <> %2").arg(a.name, b.name);
    if (flagsOf(a) != flagsOf(b))
        return QStringLiteral("flags: %1 <> %2").arg(flagsOf(a)).arg(flagsOf(b));
    if (a.costs != b.costs)
        return QStringLiteral("costs: %1 <> %2").arg(a.costs).arg(b.costs);
    if (a.desc != b.desc || a.group != b.group || a.toolbarBmp != b.toolbarBmp || a.fileExt != b.fileExt)
        return QStringLiteral("description");
    if (a.versions != b.versions || a.versionDescs != b.versionDescs)
        return QStringLiteral("versions");
    if (a.options != b.options)
        return QStringLiteral("options");
    if (a.outputs.size() != b.outputs.size())
        return QStringLiteral("outfmts.size: %1 <> %2").arg(a.outputs.size()).arg(b.outputs.size());
    for (int i = 0; i < a.outputs.size(); ++i) {
        const QString change = compareItems(a.outputs.at(i), b.outputs.at(i));
        if (change != QLatin1String("equal"))
            return QStringLiteral("outfmt[%1] : %2").arg(i).arg(change);
    }
    return QStringLiteral("equal");
}

} // namespace

PFormatCaps normalizedCaps(const PFormatCaps &offered)
{
    PFormatCaps caps;
    caps.exclusions = offered.exclusions;
    caps.inputs.reserve(offered.inputs.size());
    for (const PFormatCapsItem &source : offered.inputs) {
        PFormatCapsItem in;
        in.name = source.name;
        in.mode = source.mode & ModeMask;
        in.desc = source.desc;
        in.fileExt = source.fileExt;
        in.toolbarBmp = source.toolbarBmp;
        in.group = source.group;
        in.hideInGui = source.hideInGui;
        in.outputs.reserve(source.outputs.size());
        for (const PFormatCapsItem &target : source.outputs) {
            PFormatCapsItem out = target;
            out.mode &= ModeMask;
            out.outputs.clear();
            in.outputs.append(out);
        }
        caps.inputs.append(in);
    }
    return caps;
}

QString encodeCaps(const PFormatCaps &caps)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(StreamVersion);
        out << qint32(caps.inputs.size());
        for (const PFormatCapsItem &in : caps.inputs) {
            writeItem(out, in);
            out << qint32(in.outputs.size());
            for (const PFormatCapsItem &item : in.outputs)
                writeItem(out, item);
        }
        out << caps.exclusions;
    }
    return QString::fromLatin1(qCompress(bytes, 9).toBase64());
}

void decodeCaps(PFormatCaps &caps, const QString &text)
{
    caps.inputs.clear();
    caps.exclusions = QString();
    const QByteArray packed = QByteArray::fromBase64(text.toLatin1());
    // The container starts with the unpacked size; zlib packs at most about
    // 1:1032, so a larger claim is damage and is not allocated.
    QByteArray bytes;
    if (packed.size() > 4) {
        const quint64 claimed = qFromBigEndian<quint32>(packed.constData());
        if (claimed <= quint64(packed.size()) * 1040 + 64)
            bytes = qUncompress(packed);
    }
    QDataStream in(bytes);
    in.setVersion(StreamVersion);
    qint32 count = 0;
    in >> count;
    // Items are read while the data lasts; the count is not trusted for
    // reserving memory.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        PFormatCapsItem input;
        if (!readItem(in, input))
            break;
        qint32 outputs = 0;
        in >> outputs;
        for (qint32 j = 0; j < outputs && in.status() == QDataStream::Ok; ++j) {
            PFormatCapsItem item;
            if (readItem(in, item))
                input.outputs.append(item);
        }
        if (in.status() != QDataStream::Ok)
            break;
        caps.inputs.append(input);
    }
    if (in.status() == QDataStream::Ok)
        in >> caps.exclusions;
}

QString describeCapsChange(const PFormatCaps &changed, const PFormatCaps &old)
{
    if (changed.exclusions != old.exclusions)
        return QStringLiteral("excludes");
    if (changed.inputs.size() != old.inputs.size())
        return QStringLiteral("iopars.size: %1 <> %2").arg(changed.inputs.size()).arg(old.inputs.size());
    for (int i = 0; i < changed.inputs.size(); ++i) {
        const QString change = compareItems(changed.inputs.at(i), old.inputs.at(i));
        if (change != QLatin1String("equal"))
            return QStringLiteral("iopair[%1] : %2").arg(i).arg(change);
    }
    return QStringLiteral("equal");
}
