#include "TavoOpenGL/GLTextureInfo.h"

#include "TavoOpenGL/PngTextureLoader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QOpenGLContext>
#include <QPainter>
#include <QPixmap>

namespace {

int nextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

bool isPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Uploads tightly packed RGBA bytes at level 0 into a new texture.
GLuint uploadRgba(const QImage &rgba, GLint internalFormat, GLint wrapS, GLint wrapT, GLint magFilter,
                  GLint minFilter)
{
    GLuint id = genTexture(wrapS, wrapT, magFilter, minFilter);
    GLint unpackAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4); // RGBA rows are whole words
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.constBits());
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    return id;
}

} // namespace

GLTextureInfo *createPngTexture(const QString &fileName, int border, GLint wrapS, GLint wrapT, GLint minFilter,
                                GLint magFilter)
{
    PngImageInfo info;
    int width = 0, height = 0;
    const GLuint id = loadPngTextureFromFile(fileName, 0, PngAlpha, &info, wrapS, wrapT, minFilter, magFilter,
                                             &width, &height, border);
    if (!id)
        return nullptr;
    return new GLTextureInfo{id, width, height, int(info.width), int(info.height)};
}

GLTextureInfo *createImageTexture(const QString &fileName, GLint wrapS, GLint wrapT, GLint minFilter,
                                  GLint magFilter)
{
    if (!QOpenGLContext::currentContext())
        return nullptr;
    QByteArray bytes = cachedFileBytes(fileCache(), fileName);
    if (bytes.isEmpty())
        return nullptr;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QFileInfo(fileName).suffix().toLatin1());
    QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    // The alpha of such files is not kept.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const GLuint id = uploadRgba(rgba, GL_RGB8, wrapS, wrapT, magFilter, minFilter);
    return new GLTextureInfo{id, rgba.width(), rgba.height(), rgba.width(), rgba.height()};
}

GLTextureInfo *createTextureFromFile(GLTextureList &list, const QString &fileName, int border, GLint wrapS,
                                     GLint wrapT, GLint minFilter, GLint magFilter)
{
    const bool png = fileName.size() > 2 && fileName.right(3).compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
    GLTextureInfo *info = png ? createPngTexture(fileName, border, wrapS, wrapT, minFilter, magFilter)
                              : createImageTexture(fileName, wrapS, wrapT, minFilter, magFilter);
    if (info)
        list.append(info);
    return info;
}

GLTextureInfo *createTextureFromPixmap(GLTextureList &list, const QPixmap &pixmap, int pad, GLint wrapS,
                                       GLint wrapT, GLint magFilter, GLint minFilter)
{
    if (!QOpenGLContext::currentContext() || pixmap.isNull())
        return nullptr;
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const int sourceWidth = image.width();
    const int sourceHeight = image.height();
    if (pad < 0 && (!isPowerOfTwo(sourceWidth) || !isPowerOfTwo(sourceHeight))) {
        QImage padded(nextPowerOfTwo(sourceWidth), nextPowerOfTwo(sourceHeight), QImage::Format_ARGB32);
        padded.fill(Qt::transparent);
        QPainter painter(&padded);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, image);
        painter.end();
        image = padded;
    }
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const GLuint id = uploadRgba(rgba, GL_RGBA8, wrapS, wrapT, magFilter, minFilter);
    GLTextureInfo *info = new GLTextureInfo{id, rgba.width(), rgba.height(), sourceWidth, sourceHeight};
    list.append(info);
    return info;
}

GLTextureInfo *findTexture(const GLTextureList &list, GLuint id)
{
    for (GLTextureInfo *info : list) {
        if (info->id == id)
            return info;
    }
    return nullptr;
}

void deleteTexture(GLTextureList &list, GLuint id)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        GLTextureInfo *info = list.at(i);
        if (info->id == id) {
            list.removeAt(i);
            glDeleteTextures(1, &info->id);
            delete info;
            return;
        }
    }
}

void deleteAllTextures(GLTextureList &list)
{
    for (GLTextureInfo *info : std::as_const(list)) {
        glDeleteTextures(1, &info->id);
        delete info;
    }
    list.clear();
}

void clearTextures(GLTextureList &list)
{
    deleteAllTextures(list);
}

void destroyTextureList(GLTextureList *list)
{
    if (!list)
        return;
    deleteAllTextures(*list);
    delete list;
}
