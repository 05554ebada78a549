#include "metaSchemaTestUtil.h"

#include "TavoCore/qt/PPathName.h"
#include "TavoGeomCore/schema/mDocument.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

QImage decodeAttachment(mAttachmentC attachment)
{
    mAttachmentDataC data = attachment.objATTDATA();
    QByteArray bytes(data.SIZE(), '\0');
    if (bytes.isEmpty() || data.getData(bytes.data(), int(bytes.size())) != bytes.size())
        return QImage();
    return QImage::fromData(bytes, "PNG");
}

QImage testImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return image;
}

} // namespace

TEST(mAttachment, KeyedAccessors)
{
    META_TEST_STR_KEY(mAttachmentC, NAME);
    META_TEST_STR_KEY(mAttachmentC, DSPNAME);
    META_TEST_STR_KEY(mAttachmentC, MIMETYPE);
    META_TEST_STR_KEY(mAttachmentC, IDENT);
    META_TEST_CHILD_KEY(mAttachmentC, ATTDATA, mAttachmentDataC);
}

TEST(mAttachment, ImageInMemoryBecomesAPng)
{
    mDocumentC document(metaTreeStore::newName(QStringLiteral("PART")), true);
    mAttachmentsC attachments = document.objATTACHSET();
    mAttachmentC attachment = attachments.append();
    attachment.DSPNAME(mzComStringC("Vorschau"));
    const QImage image = testImage(40, 30);
    mAttachmentC::attachImage(image, mzComStringC("thumbnail"), attachment);
    EXPECT_FALSE(attachment.ownsNode());
    EXPECT_EQ(attachments.count(), 1);
    EXPECT_EQ(attachment.IDENT().toQString(), QStringLiteral("thumbnail"));
    EXPECT_EQ(attachment.NAME().toQString(), QStringLiteral("thumbnail.png"));
    EXPECT_EQ(attachment.MIMETYPE().toQString(), QStringLiteral("image"));
    EXPECT_EQ(attachment.DSPNAME().toQString(), QStringLiteral("Vorschau")); // the caller's
    EXPECT_EQ(attachment.objATTDATA().CODE(), 0);
    const QImage back = decodeAttachment(attachment);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);

    // An image that cannot be encoded takes its attachment out at once; the
    // caller's view frees it.
    mAttachmentC failed = attachments.append();
    ASSERT_EQ(attachments.count(), 2);
    mAttachmentC::attachImage(QImage(), mzComStringC("thumbnail"), failed);
    EXPECT_EQ(attachments.count(), 1);
    EXPECT_TRUE(failed.ownsNode());
    EXPECT_EQ(failed.parentNode(), nullptr);
    EXPECT_EQ(failed.childCount(), 0);
}

TEST(mAttachment, ImageFilesScaledOrStoredAsTheyAre)
{
    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("shot.png"));
    ASSERT_TRUE(testImage(640, 480).save(imagePath, "PNG"));
    mDocumentC document(metaTreeStore::newName(QStringLiteral("ASSEMBLY")), true);
    mAttachmentsC attachments = document.objATTACHSET();

    // Both sizes: scaled exactly, named by the attachment's ident (none here).
    mAttachmentC scaled = attachments.append();
    mAttachmentC::attachImageFile(PPathName(imagePath), 64, 48, scaled);
    EXPECT_EQ(scaled.hasIDENT(), 1);
    EXPECT_TRUE(scaled.IDENT().isEmpty());
    EXPECT_EQ(scaled.NAME().toQString(), QStringLiteral(".png"));
    EXPECT_EQ(decodeAttachment(scaled).size(), QSize(64, 48));

    // One size 0: the file's bytes unchanged, MIMETYPE untouched.
    const QByteArray raw = [&imagePath] {
        QFile file(imagePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    for (const QSize size : {QSize(0, 200), QSize(200, 0)}) {
        mAttachmentC stored = attachments.append();
        mAttachmentC::attachImageFile(PPathName(imagePath), size.width(), size.height(), stored);
        EXPECT_EQ(stored.NAME().toQString(), QStringLiteral("shot.png"));
        EXPECT_EQ(stored.hasMIMETYPE(), 0);
        mAttachmentDataC data = stored.objATTDATA();
        QByteArray bytes(data.SIZE(), '\0');
        ASSERT_EQ(data.getData(bytes.data(), int(bytes.size())), raw.size());
        EXPECT_EQ(bytes, raw);
    }
    EXPECT_EQ(attachments.count(), 3);

    // A missing file: read whole, the attachment goes; decoded, it stays as it was.
    const PPathName missing(dir.filePath(QStringLiteral("missing.png")));
    mAttachmentC gone = attachments.append();
    mAttachmentC::attachImageFile(missing, 0, 0, gone);
    EXPECT_EQ(attachments.count(), 3);
    EXPECT_TRUE(gone.ownsNode());
    mAttachmentC kept = attachments.append();
    kept.DSPNAME(mzComStringC("x"));
    mAttachmentC::attachImageFile(missing, 64, 48, kept);
    EXPECT_EQ(attachments.count(), 4);
    EXPECT_EQ(metaTestWrite(kept.node(), true), QStringLiteral("ATTACH{DSPNAME{\"x\"}}"));

    // Bytes that are no image: nothing changes either.
    const QString textPath = dir.filePath(QStringLiteral("note.png"));
    QFile text(textPath);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    mAttachmentC::attachImageFile(PPathName(textPath), 64, 48, kept);
    EXPECT_EQ(metaTestWrite(kept.node(), true), QStringLiteral("ATTACH{DSPNAME{\"x\"}}"));
}
