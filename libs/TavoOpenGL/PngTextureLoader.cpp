#include "TavoOpenGL/PngTextureLoader.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComLog.h"
#include "TavoCore/qt/PPostRoutines.h"
#include "TavoCore/qt/PRecursiveMutex.h"

#include <QFile>
#include <QHash>
#include <QOpenGLContext>

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

MZCOM_LOG_CATEGORY(s_log, "tessaro.libs.TavoOpenGL.opengl");

namespace {

// Formats of the paletted-texture extension.
constexpr GLint ColorIndex1 = 0x80E2;
constexpr GLint ColorIndex2 = 0x80E3;
constexpr GLint ColorIndex4 = 0x80E4;
constexpr GLint ColorIndex8 = 0x80E5;
constexpr GLint ColorIndex12 = 0x80E6;
constexpr GLint ColorIndex16 = 0x80E7;
constexpr GLenum ColorIndexFormat = 0x1900;

// Decoding larger images would only be scaled down to the texture limit.
constexpr png_uint_32 MaxImageDimension = 32768;

typedef void(APIENTRY *ColorTableFn)(GLenum target, GLenum internalFormat, GLsizei width, GLenum format,
                                      GLenum type, const void *table);

// Process-wide values of the loader, fixed by the first load (GUI thread).
struct LoaderState {
    int maxTextureSize = 0;
    int palettedSupport = -1;
    ColorTableFn colorTable = nullptr;
    QByteArray extensions;
};

LoaderState &loaderState()
{
    static LoaderState state;
    return state;
}

thread_local QString t_lastError;

unsigned char builtinAlpha(unsigned char, unsigned char, unsigned char)
{
    return 255;
}

std::atomic<PngAlphaFunction> g_alphaFunction{&builtinAlpha};

int fail(const QString &reason)
{
    t_lastError = reason;
    MZCOM_LOG(s_log, mzComLogWarn, QStringLiteral("PNG texture not loaded: %1").arg(reason));
    return 0;
}

bool paletteSizeSupported(int size)
{
    switch (size) {
    case 2:
    case 4:
    case 16:
    case 256:
    case 4096:
    case 65536:
        return true;
    default:
        return false;
    }
}

// The viewing gamma of the display; only a positive number changes it.
double screenGamma()
{
    double gamma = 2.2;
    const QByteArray env = qgetenv("VIEWING_GAMMA");
    if (!env.isEmpty()) {
        bool ok = false;
        const double v = env.trimmed().toDouble(&ok);
        if (ok && v > 0 && std::isfinite(v))
            gamma = 2.2 / v;
    }
    return gamma;
}

// ------------------------------------------------------------ libpng decoding
//
// libpng reports errors by longjmp. The decoding below therefore keeps no C++
// object with a destructor alive between setjmp and the libpng calls: plain
// records and malloc'd buffers only, freed on both paths.

struct PngReadState {
    QIODevice *device;
    char error[200];
};

struct DecodeOptions {
    int mipmap;
    int transparency;
    int palettedSupport;
    double screenGamma;
};

struct DecodedPng {
    unsigned char *pixels; // malloc'd rows, top down, tightly packed
    int width;
    int height;
    int rowBytes;
    int channels;
    int bitDepth;
    bool keptIndices;
    int paletteSize;
    unsigned char palette[256 * 3];
};

void pngReadData(png_structp png, png_bytep data, png_size_t length)
{
    PngReadState *state = static_cast<PngReadState *>(png_get_io_ptr(png));
    if (state->device->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length))
        png_error(png, "the data ends before the image does");
}

void pngError(png_structp png, png_const_charp message)
{
    PngReadState *state = static_cast<PngReadState *>(png_get_error_ptr(png));
    std::strncpy(state->error, message ? message : "unknown error", sizeof state->error - 1);
    state->error[sizeof state->error - 1] = 0;
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

bool decodePng(PngReadState *state, const DecodeOptions *opt, DecodedPng *out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, pngError, pngWarning);
    if (!png) {
        std::strcpy(state->error, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::strcpy(state->error, "out of memory");
        return false;
    }
    unsigned char *volatile pixels = nullptr;
    png_bytep *volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(pixels);
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    png_set_user_limits(png, MaxImageDimension, MaxImageDimension);
    png_set_read_fn(png, state, pngReadData);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    out->width = int(width);
    out->height = int(height);
    out->bitDepth = bitDepth;

    // Textures take 8 bits per channel.
    if (bitDepth == 16)
        png_set_strip_16(png);
    const bool grey = colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    if (grey) {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }

    png_colorp palette = nullptr;
    int paletteSize = 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_get_PLTE(png, info, &palette, &paletteSize);
    // Colour indices stay only for a solid single level on a driver with
    // paletted textures and a palette size it has a format for; every other
    // palette image is expanded.
    out->keptIndices = colorType == PNG_COLOR_TYPE_PALETTE && opt->palettedSupport == 1 && opt->mipmap >= 0
                       && opt->transparency == PngSolid && paletteSizeSupported(paletteSize);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        if (out->keptIndices) {
            if (bitDepth < 8)
                png_set_packing(png);
        } else {
            png_set_palette_to_rgb(png);
        }
    }
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (opt->transparency == PngAlpha) {
        // A transparency chunk becomes a real alpha channel.
        if (hasTransparency && colorType != PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS_to_alpha(png);
    } else if (!out->keptIndices) {
        // Every mode but -2 drops the file's alpha, also one that a
        // transparency chunk would give.
        png_set_strip_alpha(png);
    }

    double fileGamma = 0;
    if (!png_get_gAMA(png, info, &fileGamma))
        fileGamma = 1.0 / 2.2;
    png_set_gamma(png, opt->screenGamma, fileGamma);

    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    out->rowBytes = int(rowBytes);
    out->channels = png_get_channels(png, info);

    pixels = static_cast<unsigned char *>(std::malloc(rowBytes * height));
    rows = static_cast<png_bytep *>(std::malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows)
        png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels + size_t(y) * rowBytes;
    png_read_image(png, rows);
    png_read_end(png, nullptr);

    out->paletteSize = 0;
    if (out->keptIndices && palette) {
        out->paletteSize = paletteSize;
        for (int i = 0; i < paletteSize && i < 256; ++i) {
            out->palette[3 * i] = palette[i].red;
            out->palette[3 * i + 1] = palette[i].green;
            out->palette[3 * i + 2] = palette[i].blue;
        }
    }

    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    out->pixels = pixels;
    return true;
}

// The first load queries the driver once for the whole process.
void initLoaderState()
{
    LoaderState &s = loaderState();
    if (s.maxTextureSize == 0) {
        GLint max = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
        s.maxTextureSize = max;
    }
    if (s.palettedSupport == -1) {
        const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
        if (!extensionSupported("GL_EXT_paletted_texture") || (version && std::strstr(version, "1.1.0 3Dfx Beta"))) {
            s.palettedSupport = 0;
        } else {
            if (!s.colorTable) {
                QOpenGLContext *context = QOpenGLContext::currentContext();
                s.colorTable = context ? reinterpret_cast<ColorTableFn>(context->getProcAddress("glColorTableEXT"))
                                       : nullptr;
            }
            s.palettedSupport = s.colorTable ? 1 : 0;
        }
    }
}

void upload(int mipmap, GLint internalFormat, int width, int height, int border, GLenum format,
            const unsigned char *data, int components)
{
    if (mipmap < 0)
        buildMipmaps(components, width, height, border, format, data, mipmap == PngMipmapAverage);
    else
        glTexImage2D(GL_TEXTURE_2D, mipmap, internalFormat, width, height, border, format, GL_UNSIGNED_BYTE, data);
}

struct FreeDeleter {
    void operator()(unsigned char *p) const { std::free(p); }
};

} // namespace

void setPngAlphaFunction(PngAlphaFunction function)
{
    g_alphaFunction = function ? function : &builtinAlpha;
}

QString pngLoaderLastError()
{
    return t_lastError;
}

bool extensionSupported(const char *name)
{
    LoaderState &s = loaderState();
    if (s.extensions.isEmpty()) {
        // Fetched once; without a current context there is nothing to keep.
        const GLubyte *ext = glGetString(GL_EXTENSIONS);
        if (!ext)
            return false;
        s.extensions = QByteArray(reinterpret_cast<const char *>(ext));
    }
    if (!name || !*name)
        return false;
    const QByteArray wanted(name);
    for (const QByteArray &entry : s.extensions.split(' ')) {
        if (entry == wanted)
            return true;
    }
    return false;
}

unsigned char pngComputedAlpha(int mode, unsigned char r, unsigned char g, unsigned char b)
{
    const int sum = r + g + b;
    const int squares = r * r + g * g + b * b;
    switch (mode) {
    case PngStencil:
        return sum == 0 ? 0 : 255;
    case 1:
        return sum < 256 ? sum : 255;
    case 2:
        return sum < 511 ? sum / 2 : 255;
    case 3:
        return sum / 3;
    case 4:
        return squares < 256 ? squares : 255;
    case 5:
        return squares < 511 ? squares / 2 : 255;
    case 6:
        return squares < 766 ? squares / 3 : 255;
    case 7:
        return squares < 65026 ? static_cast<unsigned char>(std::sqrt(double(squares))) : 255;
    case PngAlphaCallback:
        return g_alphaFunction.load()(r, g, b);
    default:
        return 255; // no listed mode: opaque
    }
}

int pngTextureDimension(int size, int border, int maxTextureSize)
{
    if (size > maxTextureSize)
        return maxTextureSize;
    for (int i = 0; i <= 23; ++i) {
        const int candidate = 2 * border + (1 << i);
        if (candidate >= size)
            return candidate;
    }
    return maxTextureSize;
}

bool planPngUpload(int channels, bool keepIndices, int paletteSize, int transparency, PngUploadPlan *plan)
{
    *plan = PngUploadPlan();
    if (keepIndices) {
        switch (paletteSize) {
        case 2:
            plan->internalFormat = ColorIndex1;
            break;
        case 4:
            plan->internalFormat = ColorIndex2;
            break;
        case 16:
            plan->internalFormat = ColorIndex4;
            break;
        case 256:
            plan->internalFormat = ColorIndex8;
            break;
        case 4096:
            plan->internalFormat = ColorIndex12;
            break;
        case 65536:
            plan->internalFormat = ColorIndex16;
            break;
        default:
            return false;
        }
        plan->paletted = true;
        plan->format = ColorIndexFormat;
        plan->components = 1;
        return true;
    }
    if (channels == 4) {
        plan->internalFormat = 4;
        plan->format = GL_RGBA;
        plan->components = 4;
        plan->alphaBits = 8;
        return true;
    }
    if (transparency == PngSolid || transparency == PngAlpha) {
        plan->internalFormat = 3;
        plan->format = GL_RGB;
        plan->components = 3;
        return true;
    }
    plan->computeAlpha = true;
    plan->internalFormat = 4;
    plan->format = GL_RGBA;
    plan->components = 4;
    plan->alphaBits = 8;
    return true;
}

GLuint genTexture(GLint wrapS, GLint wrapT, GLint magFilter, GLint minFilter)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    return id;
}

GLuint loadPngTextureFromFile(const QString &fileName, int mipmap, int transparency, PngImageInfo *info,
                              GLint wrapS, GLint wrapT, GLint minFilter, GLint magFilter, int *outWidth,
                              int *outHeight, int border)
{
    if (!QOpenGLContext::currentContext())
        return fail(QStringLiteral("no OpenGL context is current"));
    GLuint id = genTexture(wrapS, wrapT, magFilter, minFilter);
    if (!id)
        return fail(QStringLiteral("no texture name"));
    if (!loadPngFile(fileName, mipmap, transparency, info, outWidth, outHeight, border)) {
        glDeleteTextures(1, &id);
        return 0;
    }
    return id;
}

int loadPngFile(const QString &fileName, int mipmap, int transparency, PngImageInfo *info, int *outWidth,
                int *outHeight, int border)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1 cannot be opened: %2").arg(fileName, file.errorString()));
    if (!loadPngFromDevice(&file, mipmap, transparency, info, outWidth, outHeight, border)) {
        t_lastError = QStringLiteral("%1: %2").arg(fileName, t_lastError);
        return 0;
    }
    return 1;
}

int loadPngFromDevice(QIODevice *device, int mipmap, int transparency, PngImageInfo *info, int *outWidth,
                      int *outHeight, int border)
{
    t_lastError.clear();
    if (!device || !device->isReadable())
        return fail(QStringLiteral("the data cannot be read"));
    if (!QOpenGLContext::currentContext())
        return fail(QStringLiteral("no OpenGL context is current"));
    unsigned char signature[8];
    if (device->read(reinterpret_cast<char *>(signature), 8) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return fail(QStringLiteral("not a PNG image"));

    initLoaderState();
    const LoaderState &s = loaderState();
    if (s.maxTextureSize <= 0)
        return fail(QStringLiteral("the OpenGL driver reports no texture size"));

    PngReadState state{device, {0}};
    const DecodeOptions options{mipmap, transparency, s.palettedSupport, screenGamma()};
    DecodedPng decoded{};
    if (!decodePng(&state, &options, &decoded))
        return fail(QStringLiteral("damaged PNG image (%1)").arg(QString::fromLatin1(state.error)));
    std::unique_ptr<unsigned char, FreeDeleter> pixels(decoded.pixels);

    if (info) {
        info->width = quint32(decoded.width);
        info->height = quint32(decoded.height);
        info->depth = quint32(decoded.bitDepth);
    }
    PngUploadPlan plan;
    if (!planPngUpload(decoded.channels, decoded.keptIndices, decoded.paletteSize, transparency, &plan))
        return fail(QStringLiteral("no texture format for a palette of %1 colours").arg(decoded.paletteSize));

    const int channels = decoded.width > 0 ? decoded.rowBytes / decoded.width : 0;
    const int width = pngTextureDimension(decoded.width, border, s.maxTextureSize);
    const int height = pngTextureDimension(decoded.height, border, s.maxTextureSize);
    const unsigned char *data = pixels.get();
    std::vector<unsigned char> scaled;
    if (width != decoded.width || height != decoded.height) {
        scaled.resize(size_t(width) * size_t(height) * size_t(channels));
        resizeImageNearest(channels, data, decoded.width, decoded.height, scaled.data(), width, height);
        data = scaled.data();
    }
    if (outWidth)
        *outWidth = width;
    if (outHeight)
        *outHeight = height;

    GLint packAlignment = 4, unpackAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    while (glGetError() != GL_NO_ERROR) {
    }

    if (plan.paletted) {
        s.colorTable(GL_TEXTURE_2D, GL_RGB8, decoded.paletteSize, GL_RGB, GL_UNSIGNED_BYTE, decoded.palette);
        glTexImage2D(GL_TEXTURE_2D, mipmap, plan.internalFormat, width, height, border, plan.format,
                     GL_UNSIGNED_BYTE, data);
    } else if (plan.computeAlpha) {
        const size_t count = size_t(width) * size_t(height);
        std::vector<unsigned char> rgba(count * 4);
        for (size_t i = 0; i < count; ++i) {
            const unsigned char *p = data + i * size_t(channels);
            rgba[4 * i] = p[0];
            rgba[4 * i + 1] = p[1];
            rgba[4 * i + 2] = p[2];
            rgba[4 * i + 3] = pngComputedAlpha(transparency, p[0], p[1], p[2]);
        }
        upload(mipmap, plan.internalFormat, width, height, border, plan.format, rgba.data(), plan.components);
    } else {
        upload(mipmap, plan.internalFormat, width, height, border, plan.format, data, plan.components);
    }
    const GLenum error = glGetError();

    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    if (error != GL_NO_ERROR)
        return fail(QStringLiteral("the texture upload failed (OpenGL error 0x%1)").arg(error, 0, 16));
    if (info)
        info->alpha = plan.alphaBits;
    return 1;
}

void resizeImageNearest(int channels, const unsigned char *src, int w, int h, unsigned char *dst, int newW, int newH)
{
    const float rowRatio = float(h) / float(newH);
    const float colRatio = float(w) / float(newW);
    for (int i = 0; i < newH; ++i) {
        const int si = std::min(h - 1, int(rowRatio * float(i)));
        const unsigned char *srcRow = src + size_t(si) * size_t(w) * size_t(channels);
        unsigned char *dstRow = dst + size_t(i) * size_t(newW) * size_t(channels);
        for (int j = 0; j < newW; ++j) {
            const int sj = std::min(w - 1, int(colRatio * float(j)));
            std::memcpy(dstRow + size_t(j) * size_t(channels), srcRow + size_t(sj) * size_t(channels),
                        size_t(channels));
        }
    }
}

bool halveImage(int channels, int w, int h, const unsigned char *src, unsigned char *dst, bool average)
{
    if (w <= 1 && h <= 1)
        return false;
    const int newW = w > 1 ? (w + 1) / 2 : 1;
    const int newH = h > 1 ? (h + 1) / 2 : 1;
    // The samples of one destination texel; odd edges repeat their last
    // row or column.
    auto at = [&](int y, int x, int c) {
        return int(src[(size_t(std::min(y, h - 1)) * size_t(w) + size_t(std::min(x, w - 1))) * size_t(channels) + size_t(c)]);
    };
    for (int y = 0; y < newH; ++y) {
        for (int x = 0; x < newW; ++x) {
            for (int c = 0; c < channels; ++c) {
                int v;
                if (!average) {
                    v = at(2 * y, 2 * x, c);
                } else if (w > 1 && h > 1) {
                    v = (at(2 * y, 2 * x, c) + at(2 * y, 2 * x + 1, c) + at(2 * y + 1, 2 * x, c)
                         + at(2 * y + 1, 2 * x + 1, c))
                        >> 2;
                } else if (w > 1) {
                    v = (at(0, 2 * x, c) + at(0, 2 * x + 1, c)) >> 1;
                } else {
                    v = (at(2 * y, 0, c) + at(2 * y + 1, 0, c)) >> 1;
                }
                // In place, every write lands at or before the samples still
                // to be read.
                dst[(size_t(y) * size_t(newW) + size_t(x)) * size_t(channels) + size_t(c)] = static_cast<unsigned char>(v);
            }
        }
    }
    return true;
}

void buildMipmaps(int components, int width, int height, int border, GLenum format, const unsigned char *data,
                  bool average)
{
    // Sized for the first halving, whatever the shape (a one-pixel-high
    // image still halves along its row).
    std::vector<unsigned char> work(size_t((width + 1) / 2) * size_t((height + 1) / 2) * size_t(components) + 4);
    const unsigned char *level = data;
    int w = width;
    int h = height;
    for (int i = 0;; ++i) {
        glTexImage2D(GL_TEXTURE_2D, i, components, w, h, border, format, GL_UNSIGNED_BYTE, level);
        if (!halveImage(components, w, h, level, work.data(), average))
            break;
        level = work.data();
        if (w >= 2)
            w = (w + 1) / 2;
        if (h >= 2)
            h = (h + 1) / 2;
    }
}

// ------------------------------------------------------------------ file cache

class PngFileCache
{
public:
    PRecursiveMutex lock;
    QHash<QString, QByteArray> files;
};

namespace {

struct FileCacheCreate {
    static PngFileCache *create();
};

using FileCacheInstance = mzComLazyInstanceT<PngFileCache, 0, PngFileCache, FileCacheCreate>;

PngFileCache *FileCacheCreate::create()
{
    // Deleted when the application ends; the process-exit list is the
    // fallback for a cache made without application.
    registerPostRoutine(&FileCacheInstance::destroy, 0);
    return new PngFileCache;
}

} // namespace

PngFileCache *fileCache()
{
    return FileCacheInstance::instance();
}

void releaseFileCache()
{
    FileCacheInstance::destroy();
}

QByteArray cachedFileBytes(PngFileCache *cache, const QString &fileName)
{
    if (!cache)
        return QByteArray();
    PRecursiveMutexLocker guard(&cache->lock);
    auto it = cache->files.constFind(fileName);
    if (it != cache->files.constEnd())
        return it.value();
    QByteArray bytes;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        file.close();
    }
    cache->files.insert(fileName, bytes);
    return bytes;
}
