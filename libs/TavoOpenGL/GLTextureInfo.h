#pragma once
// OpenGL 2D textures made from image files and pixmaps, each described by a
// record registered in its owner's texture list, so that the owner can delete
// one texture by id or all of them when its GL context goes. Everything here
// runs with the owner's GL context current.

#include <QList>
#include <QString>

#include <GL/gl.h>

class QPixmap;

struct GLTextureInfo {
    GLuint id = 0;
    // Size of the uploaded texture (after scaling or padding).
    int textureWidth = 0;
    int textureHeight = 0;
    // Size of the source image.
    int imageWidth = 0;
    int imageHeight = 0;
};

// Owned by the caller; the records belong to the list.
typedef QList<GLTextureInfo *> GLTextureList;

// Names ending in "png" (any case) go through the PNG loader (single level,
// the file's own alpha), others through Qt's image readers. Null when the
// image cannot be read; nothing is added to the list then.
GLTextureInfo *createTextureFromFile(GLTextureList &list, const QString &fileName, int border, GLint wrapS,
                                     GLint wrapT, GLint minFilter, GLint magFilter);
// pad < 0 pads each dimension with transparent texels to a power of two.
// Note the filter order.
GLTextureInfo *createTextureFromPixmap(GLTextureList &list, const QPixmap &pixmap, int pad, GLint wrapS,
                                       GLint wrapT, GLint magFilter, GLint minFilter);
// Deletes the first texture with that id; an unknown id does nothing.
void deleteTexture(GLTextureList &list, GLuint id);
GLTextureInfo *findTexture(const GLTextureList &list, GLuint id);
// Delete every texture and record; both also empty the list, so that no
// freed record stays reachable through it.
void deleteAllTextures(GLTextureList &list);
void clearTextures(GLTextureList &list);
// Deletes all and the list itself.
void destroyTextureList(GLTextureList *list);

// The two paths of createTextureFromFile.
GLTextureInfo *createPngTexture(const QString &fileName, int border, GLint wrapS, GLint wrapT, GLint minFilter,
                                GLint magFilter);
GLTextureInfo *createImageTexture(const QString &fileName, GLint wrapS, GLint wrapT, GLint minFilter,
                                  GLint magFilter);
