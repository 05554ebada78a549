#pragma once
// Attachments of documents: named pieces of binary data inside the meta
// tree, each with a display name, a MIME type and the identifier of its
// role ("thumbnail", "techpreview", "3dpreview" for preview images).

#include "TavoGeomCore/meta/metaObjBinData.h"
#include "TavoGeomCore/meta/metaObjKeyContainer.h"

class PPathName;
class QImage;

class mAttachmentDataC : public metaObjBinDataC
{
    META_OBJECT_CLASS(mAttachmentDataC, metaObjBinDataC, "ATTDATA")
};

class mAttachmentC : public metaObjectC
{
    META_OBJECT_CLASS(mAttachmentC, metaObjectC, "ATTACH")

    META_ATTR_STR(NAME)
    META_ATTR_STR(DSPNAME)
    META_ATTR_STR(MIMETYPE)
    META_ATTR_STR(IDENT)
    META_CHILD(ATTDATA, mAttachmentDataC)

    // Fills a freshly appended attachment with the image as PNG, named
    // ident + ".png". When the image cannot be encoded the attachment leaves
    // its list at once and belongs to the view, which frees it.
    static void attachImage(const QImage &image, const mzComStringC &ident, mAttachmentC &attachment);
    // With both sizes non-zero: the image file scaled to exactly that size,
    // as attachImage with the attachment's IDENT; a file that does not load
    // changes nothing. Otherwise the file's bytes unchanged, named by the
    // file name; a file that cannot be read whole removes the attachment as
    // attachImage does.
    static void attachImageFile(const PPathName &path, int width, int height, mAttachmentC &attachment);

private:
    // Takes the attachment out of its list; the view owns it from then on.
    void drop() { detachNode(true); }
};

class mAttachmentsC : public metaObjKeyContainerTemplateC<mAttachmentC>
{
    META_OBJECT_CLASS(mAttachmentsC, metaObjKeyContainerTemplateC<mAttachmentC>, "ATTACHSET")
};
