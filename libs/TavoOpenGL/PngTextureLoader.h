#pragma once
// Decodes PNG images with libpng and uploads them into the texture bound to
// GL_TEXTURE_2D, with mipmaps, transparency modes, palettes (through the
// paletted-texture extension where the driver has it) and gamma, scaled to a
// size the texture hardware takes. Everything here runs with a GL context
// current.

#include <QByteArray>
#include <QString>

#include <GL/gl.h>

class QIODevice;

// Filled by the loader when the caller passes one.
struct PngImageInfo {
    quint32 width = 0;
    quint32 height = 0;
    quint32 depth = 0;
    // 8 when the uploaded texture has an alpha channel, else 0.
    quint32 alpha = 0;
};

// Mipmap modes: a value >= 0 uploads that one level.
enum PngMipmapMode { PngMipmapAverage = -1, PngMipmapTopLeft = -2 };

// Transparency modes; 1 to 7 compute the alpha from the colour (see
// pngComputedAlpha).
enum PngTransparency {
    PngSolid = -1,
    PngAlpha = -2,
    PngAlphaCallback = -3,
    PngStencil = 0,
};

// The per-pixel alpha of transparency mode -3; the built-in answers 255.
typedef unsigned char (*PngAlphaFunction)(unsigned char r, unsigned char g, unsigned char b);
void setPngAlphaFunction(PngAlphaFunction function);

// A new texture name bound to GL_TEXTURE_2D with the four parameters set.
GLuint genTexture(GLint wrapS, GLint wrapT, GLint magFilter, GLint minFilter);
// genTexture, then loadPngFile; 0 when either fails (the name is released
// again then).
GLuint loadPngTextureFromFile(const QString &fileName, int mipmap, int transparency, PngImageInfo *info,
                              GLint wrapS, GLint wrapT, GLint minFilter, GLint magFilter, int *outWidth,
                              int *outHeight, int border);
// 1 on success, 0 on failure.
int loadPngFile(const QString &fileName, int mipmap, int transparency, PngImageInfo *info, int *outWidth,
                int *outHeight, int border);
int loadPngFromDevice(QIODevice *device, int mipmap, int transparency, PngImageInfo *info, int *outWidth,
                      int *outHeight, int border);
// Why the last load on this thread failed, for messages; empty after a
// success.
QString pngLoaderLastError();

// Whether the name is one of the blank-separated GL_EXTENSIONS entries.
bool extensionSupported(const char *name);

// The alpha of a pixel in transparency modes 0 to 7 and -3.
unsigned char pngComputedAlpha(int mode, unsigned char r, unsigned char g, unsigned char b);
// The smallest 2 * border + 2^i that holds the size, or the maximum texture
// size when the size exceeds it.
int pngTextureDimension(int size, int border, int maxTextureSize);

// How a decoded image goes to the texture.
struct PngUploadPlan {
    // Colour indices through glColorTableEXT.
    bool paletted = false;
    GLint internalFormat = GL_RGB;
    GLenum format = GL_RGB;
    int components = 3;
    // Computed alpha added to an RGB image.
    bool computeAlpha = false;
    quint32 alphaBits = 0;
};
// channels: of the decoded rows; paletteSize: entries when indices are kept.
// Answers false for a palette size the extension has no format for.
bool planPngUpload(int channels, bool keepIndices, int paletteSize, int transparency, PngUploadPlan *plan);

// Nearest-neighbour scaling of tightly packed rows.
void resizeImageNearest(int channels, const unsigned char *src, int w, int h, unsigned char *dst, int newW,
                        int newH);
// One smaller mipmap level; false when the image is 1 x 1. dst may be src.
bool halveImage(int channels, int w, int h, const unsigned char *src, unsigned char *dst, bool average);
// Uploads level 0 and every smaller level down to 1 x 1.
void buildMipmaps(int components, int width, int height, int border, GLenum format, const unsigned char *data,
                  bool average);

// The bytes of an image file, read once per process and kept (a file that
// cannot be opened is kept as empty). Safe from any thread.
class PngFileCache;
PngFileCache *fileCache();
QByteArray cachedFileBytes(PngFileCache *cache, const QString &fileName);
void releaseFileCache();
