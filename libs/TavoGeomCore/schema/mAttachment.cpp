#include "TavoGeomCore/schema/mAttachment.h"

#include "TavoCore/qt/PPathName.h"

#include <QBuffer>
#include <QImage>

void mAttachmentC::attachImage(const QImage &image, const mzComStringC &ident, mAttachmentC &attachment)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG", -1) || bytes.isEmpty()) {
        attachment.drop();
        return;
    }
    attachment.IDENT(ident);
    attachment.MIMETYPE(mzComStringC("image"));
    mzComStringC name(ident);
    name += ".png";
    attachment.NAME(name);
    attachment.objATTDATA().setData(bytes.constData(), int(bytes.size()), 0);
}

void mAttachmentC::attachImageFile(const PPathName &path, int width, int height, mAttachmentC &attachment)
{
    if (width != 0 && height != 0) {
        QImage image;
        if (!image.load(path.native()))
            return;
        const QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const mzComStringC ident = attachment.IDENT();
        attachImage(scaled, ident, attachment);
        return;
    }
    attachment.NAME(mzComStringC(path.fileName()));
    if (!attachment.objATTDATA().readFromFile(mzComStringC(path.native())))
        attachment.drop();
}
