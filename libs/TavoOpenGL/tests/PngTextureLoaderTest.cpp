#include "TavoOpenGL/GLMatrix.h"
#include "TavoOpenGL/GLTextureInfo.h"
#include "TavoOpenGL/PngTextureLoader.h"

#include "PngTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace PngTest;

namespace {

struct Texels {
    int width = 0;
    int height = 0;
    QByteArray rgba;
    const uchar *at(int x, int y) const { return reinterpret_cast<const uchar *>(rgba.constData()) + 4 * (y * width + x); }
};

Texels readTexture(GLuint id, int level = 0)
{
    Texels t;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &t.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &t.height);
    t.rgba.resize(t.width * t.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
    return t;
}

QByteArray rgb(int r, int g, int b)
{
    return QByteArray() + char(r) + char(g) + char(b);
}

class PngTexture : public GLContextTest
{
protected:
    void SetUp() override
    {
        GLContextTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        qunsetenv("VIEWING_GAMMA");
    }
    void TearDown() override
    {
        for (GLuint id : std::as_const(ids))
            glDeleteTextures(1, &id);
        deleteAllTextures(list);
        qunsetenv("VIEWING_GAMMA");
        GLContextTest::TearDown();
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    GLTextureInfo *load(const QString &path, int border = 0)
    {
        return createTextureFromFile(list, path, border, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST);
    }
    // Loads through the device path with explicit modes into a new texture.
    GLuint loadModes(const QByteArray &png, int mipmap, int transparency, PngImageInfo *info, int *w = nullptr,
                     int *h = nullptr)
    {
        GLuint id = genTexture(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST);
        QByteArray bytes = png;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        if (!loadPngFromDevice(&buffer, mipmap, transparency, info, w, h, 0)) {
            glDeleteTextures(1, &id);
            return 0;
        }
        ids.append(id);
        return id;
    }
    QTemporaryDir dir;
    GLTextureList list;
    QList<GLuint> ids;
};

} // namespace

TEST_F(PngTexture, ScalesToPowersOfTwoByNearestNeighbour)
{
    // Left half red, right half green.
    QByteArray rows;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            rows += x < 50 ? rgb(255, 0, 0) : rgb(0, 255, 0);
    GLTextureInfo *t = load(file(QStringLiteral("wide.png"), makePng({100, 60, Rgb, 8, rows, {}, {}, 0})));
    ASSERT_NE(t, nullptr) << qPrintable(pngLoaderLastError());
    EXPECT_EQ(t->textureWidth, 128);
    EXPECT_EQ(t->textureHeight, 64);
    EXPECT_EQ(t->imageWidth, 100);
    EXPECT_EQ(t->imageHeight, 60);
    EXPECT_EQ(list, GLTextureList{t});

    const Texels tex = readTexture(t->id);
    ASSERT_EQ(tex.width, 128);
    ASSERT_EQ(tex.height, 64);
    EXPECT_EQ(tex.at(0, 0)[0], 255);
    EXPECT_EQ(tex.at(63, 10)[0], 255); // source column 49
    EXPECT_EQ(tex.at(65, 10)[1], 255); // source column 50
    EXPECT_EQ(tex.at(127, 63)[1], 255);
}

TEST_F(PngTexture, LargerThanTheTextureLimitShrinksToIt)
{
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    ASSERT_GT(max, 0);
    const int w = max + 1;
    int outW = 0, outH = 0;
    PngImageInfo info;
    ASSERT_NE(loadModes(makePng({w, 1, Grey, 8, QByteArray(w, char(200)), {}, {}, 0}), 0, PngSolid, &info, &outW, &outH), 0u)
        << qPrintable(pngLoaderLastError());
    EXPECT_EQ(outW, max);
    EXPECT_EQ(outH, 1);
    EXPECT_EQ(info.width, quint32(w));
}

TEST_F(PngTexture, FileNameChoosesThePath)
{
    const QByteArray png = makePng({10, 6, Rgb, 8, fill(10, 6, rgb(1, 2, 3)), {}, {}, 0});
    // Upper case still reads as PNG: scaled to powers of two.
    GLTextureInfo *upper = load(file(QStringLiteral("upper.PNG"), png));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->textureWidth, 16);

    // Other suffixes go to Qt's readers, at the image's own size.
    QImage jpeg(10, 6, QImage::Format_RGB32);
    jpeg.fill(Qt::white);
    const QString jpg = dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(jpeg.save(jpg, "JPG"));
    GLTextureInfo *qt = load(jpg);
    ASSERT_NE(qt, nullptr);
    EXPECT_EQ(qt->textureWidth, 10);
    EXPECT_EQ(qt->textureHeight, 6);
    // PNG bytes under a jpg name are read by the JPEG reader and fail.
    EXPECT_EQ(load(file(QStringLiteral("mislabelled.jpg"), png)), nullptr);

    // The name "png" itself takes the PNG path; a two-letter name never does.
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    writeFile(QStringLiteral("png"), png);
    writeFile(QStringLiteral("ng"), png);
    GLTextureInfo *bare = load(QStringLiteral("png"));
    GLTextureInfo *two = load(QStringLiteral("ng"));
    QDir::setCurrent(old);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->textureWidth, 16);
    ASSERT_NE(two, nullptr); // Qt detects the format itself, unscaled
    EXPECT_EQ(two->textureWidth, 10);
    EXPECT_EQ(list.size(), 4);
}

TEST_F(PngTexture, TransparencyModes)
{
    // Grey with alpha keeps its alpha in mode -2.
    PngImageInfo info;
    GLuint ga = loadModes(makePng({2, 1, GreyAlpha, 8, QByteArray("\x80\x40\xff\xff", 4), {}, {}, 0}), 0, PngAlpha, &info);
    ASSERT_NE(ga, 0u) << qPrintable(pngLoaderLastError());
    EXPECT_EQ(info.alpha, 8u);
    Texels t = readTexture(ga);
    EXPECT_EQ(t.at(0, 0)[0], 0x80);
    EXPECT_EQ(t.at(0, 0)[1], 0x80);
    EXPECT_EQ(t.at(0, 0)[3], 0x40);
    EXPECT_EQ(t.at(1, 0)[3], 0xff);

    // Mode -1 drops it.
    GLuint solid = loadModes(makePng({2, 1, GreyAlpha, 8, QByteArray("\x80\x40\xff\xff", 4), {}, {}, 0}), 0, PngSolid, &info);
    ASSERT_NE(solid, 0u);
    EXPECT_EQ(info.alpha, 0u);
    EXPECT_EQ(readTexture(solid).at(0, 0)[3], 255);

    // Stencil mode on an RGB image: black transparent, the rest opaque.
    const QByteArray rows = rgb(0, 0, 0) + rgb(1, 0, 0) + rgb(255, 255, 255) + rgb(0, 0, 0);
    GLuint stencil = loadModes(makePng({2, 2, Rgb, 8, rows, {}, {}, 0}), 0, PngStencil, &info);
    ASSERT_NE(stencil, 0u);
    EXPECT_EQ(info.alpha, 8u);
    t = readTexture(stencil);
    EXPECT_EQ(t.at(0, 0)[3], 0);
    EXPECT_EQ(t.at(1, 0)[3], 255);
    EXPECT_EQ(t.at(0, 1)[3], 255);
    EXPECT_EQ(t.at(1, 1)[3], 0);
}

TEST(PngAlpha, ComputedAlphaTable)
{
    struct Case {
        int mode, r, g, b, alpha;
    } cases[] = {
        {0, 0, 0, 0, 0},       {0, 0, 0, 1, 255},     {1, 100, 100, 55, 255}, {1, 100, 100, 50, 250},
        {2, 200, 200, 110, 255}, {2, 200, 200, 100, 250}, {3, 30, 60, 90, 60},   {4, 10, 10, 5, 225},
        {4, 10, 10, 6, 236},   {4, 10, 10, 8, 255},   {5, 15, 10, 10, 212},  {5, 15, 15, 10, 255},  {5, 16, 15, 10, 255},   {6, 15, 15, 15, 225},
        {6, 16, 16, 16, 255},  {7, 3, 4, 0, 5},       {7, 255, 1, 0, 255},    {-3, 0, 0, 0, 255},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pngComputedAlpha(c.mode, uchar(c.r), uchar(c.g), uchar(c.b)), c.alpha)
            << c.mode << " " << c.r << "," << c.g << "," << c.b;

    setPngAlphaFunction([](uchar r, uchar, uchar) -> uchar { return uchar(255 - r); });
    EXPECT_EQ(pngComputedAlpha(PngAlphaCallback, 55, 0, 0), 200);
    setPngAlphaFunction(nullptr);
    EXPECT_EQ(pngComputedAlpha(PngAlphaCallback, 55, 0, 0), 255);
}

TEST_F(PngTexture, PalettesExpandWithTheirTransparency)
{
    const QByteArray palette = rgb(255, 0, 0) + rgb(0, 0, 255) + rgb(0, 255, 0);
    // Four wide, so that no scaling moves the texels.
    const QByteArray indices("\x00\x01\x02\x00", 4);
    PngImageInfo info;
    // Without a transparency chunk: RGB.
    GLuint plain = loadModes(makePng({4, 1, Palette, 8, indices, palette, {}, 0}), 0, PngAlpha, &info);
    ASSERT_NE(plain, 0u) << qPrintable(pngLoaderLastError());
    EXPECT_EQ(info.alpha, 0u);
    Texels t = readTexture(plain);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(t.at(1, 0)), 3), rgb(0, 0, 255));

    // With one: RGBA in mode -2, RGB otherwise.
    const QByteArray trns("\xff\x00\x80", 3);
    GLuint alpha = loadModes(makePng({4, 1, Palette, 8, indices, palette, trns, 0}), 0, PngAlpha, &info);
    ASSERT_NE(alpha, 0u);
    EXPECT_EQ(info.alpha, 8u);
    t = readTexture(alpha);
    EXPECT_EQ(t.at(0, 0)[3], 255);
    EXPECT_EQ(t.at(1, 0)[3], 0);
    EXPECT_EQ(t.at(2, 0)[3], 0x80);
    GLuint solid = loadModes(makePng({4, 1, Palette, 8, indices, palette, trns, 0}), 0, PngSolid, &info);
    ASSERT_NE(solid, 0u);
    EXPECT_EQ(info.alpha, 0u);
    EXPECT_EQ(readTexture(solid).at(1, 0)[3], 255);

    // Two-bit indices are unpacked.
    const QByteArray packed("\x1b", 1); // 0, 1, 2, 3
    GLuint small = loadModes(makePng({4, 1, Palette, 2, packed, palette + rgb(9, 9, 9), {}, 0}), 0, PngSolid, &info);
    ASSERT_NE(small, 0u);
    EXPECT_EQ(readTexture(small).at(3, 0)[0], 9);
}

TEST(PngUploadPlan, KeptIndicesUseTheExtensionFormats)
{
    PngUploadPlan plan;
    struct Case {
        int size;
        GLint format;
    } cases[] = {{2, 0x80E2}, {4, 0x80E3}, {16, 0x80E4}, {256, 0x80E5}, {4096, 0x80E6}, {65536, 0x80E7}};
    for (const Case &c : cases) {
        ASSERT_TRUE(planPngUpload(1, true, c.size, PngSolid, &plan));
        EXPECT_TRUE(plan.paletted);
        EXPECT_EQ(plan.internalFormat, c.format);
        EXPECT_EQ(plan.format, GLenum(0x1900));
        EXPECT_EQ(plan.alphaBits, 0u);
    }
    EXPECT_FALSE(planPngUpload(1, true, 3, PngSolid, &plan));

    ASSERT_TRUE(planPngUpload(3, false, 0, 5, &plan));
    EXPECT_TRUE(plan.computeAlpha);
    EXPECT_EQ(plan.components, 4);
    ASSERT_TRUE(planPngUpload(3, false, 0, PngAlpha, &plan));
    EXPECT_EQ(plan.components, 3);
    EXPECT_EQ(plan.alphaBits, 0u);
}

TEST_F(PngTexture, SixteenBitAndGammaAreDecodedToBytes)
{
    PngImageInfo info;
    // 16-bit grey: 0x8000 becomes the byte 0x80.
    GLuint deep = loadModes(makePng({1, 1, Grey, 16, QByteArray("\x80\x00", 2), {}, {}, 0}), 0, PngSolid, &info);
    ASSERT_NE(deep, 0u) << qPrintable(pngLoaderLastError());
    EXPECT_EQ(info.depth, 16u);
    EXPECT_EQ(readTexture(deep).at(0, 0)[0], 0x80);

    // A display with viewing gamma 2.2 darkens mid grey: (128/255)^2.2.
    qputenv("VIEWING_GAMMA", "2.2");
    GLuint dark = loadModes(makePng({1, 1, Grey, 8, QByteArray(1, char(128)), {}, {}, 0}), 0, PngSolid, &info);
    ASSERT_NE(dark, 0u);
    const int v = readTexture(dark).at(0, 0)[0];
    EXPECT_NEAR(v, 56, 2);
    // A value that is no positive number leaves the gamma alone.
    qputenv("VIEWING_GAMMA", "-1");
    GLuint neutral = loadModes(makePng({1, 1, Grey, 8, QByteArray(1, char(128)), {}, {}, 0}), 0, PngSolid, &info);
    EXPECT_EQ(readTexture(neutral).at(0, 0)[0], 128);
}

TEST_F(PngTexture, MipmapChainsDownToOneTexel)
{
    // 4 x 2: black and white columns average to mid grey.
    QByteArray rows;
    for (int y = 0; y < 2; ++y)
        rows += QByteArray("\x00\xff\x00\xff", 4);
    PngImageInfo info;
    GLuint average = loadModes(makePng({4, 2, Grey, 8, rows, {}, {}, 0}), PngMipmapAverage, PngSolid, &info);
    ASSERT_NE(average, 0u) << qPrintable(pngLoaderLastError());
    Texels l1 = readTexture(average, 1);
    EXPECT_EQ(l1.width, 2);
    EXPECT_EQ(l1.height, 1);
    EXPECT_EQ(l1.at(0, 0)[0], 127);
    Texels l2 = readTexture(average, 2);
    EXPECT_EQ(l2.width, 1);
    EXPECT_EQ(l2.height, 1);

    GLuint topLeft = loadModes(makePng({4, 2, Grey, 8, rows, {}, {}, 0}), PngMipmapTopLeft, PngSolid, &info);
    ASSERT_NE(topLeft, 0u);
    EXPECT_EQ(readTexture(topLeft, 1).at(0, 0)[0], 0);
}

TEST(PngImageOps, HalveAndResize)
{
    const uchar square[4] = {10, 20, 30, 40};
    uchar out[4] = {};
    ASSERT_TRUE(halveImage(1, 2, 2, square, out, true));
    EXPECT_EQ(out[0], 25);
    ASSERT_TRUE(halveImage(1, 2, 2, square, out, false));
    EXPECT_EQ(out[0], 10);
    const uchar row[4] = {10, 20, 30, 41};
    ASSERT_TRUE(halveImage(1, 4, 1, row, out, true));
    EXPECT_EQ(out[0], 15);
    EXPECT_EQ(out[1], 35);
    ASSERT_TRUE(halveImage(1, 1, 4, row, out, false));
    EXPECT_EQ(out[1], 30);
    EXPECT_FALSE(halveImage(1, 1, 1, row, out, true));
    // Odd sizes repeat their last column.
    const uchar odd[3] = {10, 20, 31};
    ASSERT_TRUE(halveImage(1, 3, 1, odd, out, true));
    EXPECT_EQ(out[1], 31);

    const uchar src[6] = {1, 2, 3, 4, 5, 6}; // 3 x 2
    uchar dst[4 * 4] = {};
    resizeImageNearest(1, src, 3, 2, dst, 4, 4);
    const uchar expected[16] = {1, 1, 2, 3, 1, 1, 2, 3, 4, 4, 5, 6, 4, 4, 5, 6};
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(dst), 16), QByteArray(reinterpret_cast<const char *>(expected), 16));
    EXPECT_EQ(pngTextureDimension(100, 0, 1024), 128);
    EXPECT_EQ(pngTextureDimension(64, 0, 1024), 64);
    EXPECT_EQ(pngTextureDimension(65, 1, 1024), 66);
    EXPECT_EQ(pngTextureDimension(2000, 0, 1024), 1024);
}

TEST_F(PngTexture, DamagedFilesFailWithAReason)
{
    const QByteArray good = makePng({8, 8, Rgb, 8, fill(8, 8, rgb(9, 8, 7)), {}, {}, 0});
    QByteArray badCrc = good;
    badCrc[badCrc.indexOf("IDAT") + 6] = char(badCrc[badCrc.indexOf("IDAT") + 6] ^ 0x55);
    QByteArray badSize = good; // an impossible width in the header
    badSize.replace(16, 4, be32(0));
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"truncated.png", good.left(40), "damaged PNG image"},
        {"header-only.png", good.left(8), "damaged PNG image"},
        {"crc.png", badCrc, "damaged PNG image"},
        {"zero-width.png", badSize, "damaged PNG image"},
        {"text.png", QByteArray("this is not an image at all"), "not a PNG image"},
        {"empty.png", QByteArray(), "not a PNG image"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(load(file(QString::fromLatin1(c.name), c.bytes)), nullptr) << c.name;
        EXPECT_TRUE(pngLoaderLastError().contains(QLatin1String(c.reason)))
            << c.name << ": " << qPrintable(pngLoaderLastError());
        EXPECT_TRUE(pngLoaderLastError().contains(QString::fromLatin1(c.name))) << c.name;
    }
    EXPECT_EQ(load(dir.filePath(QStringLiteral("missing.png"))), nullptr);
    EXPECT_TRUE(pngLoaderLastError().contains(QLatin1String("cannot be opened")));
    EXPECT_EQ(load(dir.filePath(QStringLiteral("missing.bmp"))), nullptr);
    EXPECT_TRUE(list.isEmpty());
    // A good image after all that still loads.
    EXPECT_NE(load(file(QStringLiteral("good.png"), good)), nullptr);
    EXPECT_TRUE(pngLoaderLastError().isEmpty());
}

TEST(PngTextureNoContext, LoaderRefusesWithoutAContext)
{
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    QByteArray bytes = makePng({1, 1, Grey, 8, QByteArray(1, 0), {}, {}, 0});
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(loadPngFromDevice(&buffer, 0, PngSolid, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(pngLoaderLastError().contains(QLatin1String("no OpenGL context")));
    GLTextureList list;
    EXPECT_EQ(createTextureFromPixmap(list, QPixmap(4, 4), 0, GL_CLAMP, GL_CLAMP, GL_LINEAR, GL_LINEAR), nullptr);
}

TEST_F(PngTexture, PixmapsPadToPowersOfTwo)
{
    QPixmap pixmap(24, 10);
    pixmap.fill(Qt::red);
    GLTextureInfo *padded = createTextureFromPixmap(list, pixmap, -1, GL_CLAMP, GL_CLAMP, GL_LINEAR, GL_LINEAR);
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(padded->textureWidth, 32);
    EXPECT_EQ(padded->textureHeight, 16);
    EXPECT_EQ(padded->imageWidth, 24);
    EXPECT_EQ(padded->imageHeight, 10);
    Texels t = readTexture(padded->id);
    EXPECT_EQ(t.at(0, 0)[0], 255);
    EXPECT_EQ(t.at(0, 0)[3], 255);
    EXPECT_EQ(t.at(23, 9)[3], 255);
    EXPECT_EQ(t.at(24, 0)[3], 0);
    EXPECT_EQ(t.at(0, 10)[3], 0);

    GLTextureInfo *unpadded = createTextureFromPixmap(list, pixmap, 0, GL_CLAMP, GL_CLAMP, GL_LINEAR, GL_LINEAR);
    ASSERT_NE(unpadded, nullptr);
    EXPECT_EQ(unpadded->textureWidth, 24);
    EXPECT_EQ(unpadded->textureHeight, 10);
}

TEST_F(PngTexture, TextureListBookkeeping)
{
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::blue);
    GLTextureInfo *a = createTextureFromPixmap(list, pixmap, 0, GL_CLAMP, GL_CLAMP, GL_LINEAR, GL_LINEAR);
    GLTextureInfo *b = createTextureFromPixmap(list, pixmap, 0, GL_CLAMP, GL_CLAMP, GL_LINEAR, GL_LINEAR);
    ASSERT_TRUE(a && b);
    const GLuint aId = a->id;
    EXPECT_EQ(findTexture(list, b->id), b);

    deleteTexture(list, 987654); // unknown: nothing changes
    EXPECT_EQ(list.size(), 2);
    EXPECT_TRUE(glIsTexture(aId));

    deleteTexture(list, aId);
    EXPECT_EQ(list, GLTextureList{b});
    EXPECT_FALSE(glIsTexture(aId));
    EXPECT_EQ(findTexture(list, aId), nullptr);

    auto *owned = new GLTextureList;
    createTextureFromPixmap(*owned, pixmap, 0, GL_CLAMP, GL_CLAMP, GL_LINEAR, GL_LINEAR);
    destroyTextureList(owned); // ASan checks that everything went
    clearTextures(list);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(PngTexture, FileCacheReadsEachFileOnce)
{
    const QString path = dir.filePath(QStringLiteral("cached.bmp"));
    writeFile(path, QByteArray("first"));
    EXPECT_EQ(cachedFileBytes(fileCache(), path), QByteArray("first"));
    writeFile(path, QByteArray("second"));
    EXPECT_EQ(cachedFileBytes(fileCache(), path), QByteArray("first"));

    const QString later = dir.filePath(QStringLiteral("later.bmp"));
    EXPECT_TRUE(cachedFileBytes(fileCache(), later).isEmpty());
    writeFile(later, QByteArray("now there"));
    EXPECT_TRUE(cachedFileBytes(fileCache(), later).isEmpty());
    EXPECT_EQ(cachedFileBytes(nullptr, path), QByteArray());

    releaseFileCache();
    EXPECT_EQ(cachedFileBytes(fileCache(), path), QByteArray("second"));
}

TEST_F(PngTexture, ExtensionNamesMatchWholeEntries)
{
    const QByteArray all(reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)));
    const QByteArray first = all.split(' ').value(0);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(extensionSupported(first.constData()));
    EXPECT_FALSE(extensionSupported(first.left(first.size() - 1).constData()));
    EXPECT_FALSE(extensionSupported(""));
}

TEST(GLMatrix, ConversionsAndDirectionFrame)
{
    matrixC4x4 m;
    m.setTranslation(vectorC3d(7, 8, 9));
    m(0, 1) = 2;
    float f[16];
    toGLMatrix(f, m);
    EXPECT_EQ(f[12], 7);
    EXPECT_EQ(f[13], 8);
    EXPECT_EQ(f[14], 9);
    EXPECT_EQ(f[4], 2); // row 0, column 1
    double d[16];
    toGLMatrixd(d, m);
    EXPECT_TRUE(fromGLMatrixd(d).isEqual(m, 1e-12));

    struct Case {
        double x, y, z;
    } cases[] = {{3, 0, 0}, {0, -2, 0}, {0, 0, 5}, {1, 1, 1}, {0.2, 0.9, -0.3}};
    for (const Case &c : cases) {
        double dir[3] = {c.x, c.y, c.z};
        const matrixC4x4 frame = frameAlongDirection(dir);
        const vectorC3d z = vectorC3d(c.x, c.y, c.z).normalized();
        EXPECT_NEAR(dir[0], z.x, 1e-12);
        EXPECT_NEAR(frame.zAxis().distance(z), 0, 1e-12);
        EXPECT_NEAR(frame.xAxis().dot(z), 0, 1e-12);
        EXPECT_NEAR(frame.yAxis().dot(z), 0, 1e-12);
        EXPECT_NEAR(frame.xAxis().length(), 1, 1e-12);
        EXPECT_NEAR(frame.xAxis().cross(frame.yAxis()).distance(z), 0, 1e-12); // right-handed
    }
    double zero[3] = {0, 0, 0};
    frameAlongDirection(zero);
    EXPECT_EQ(zero[0], 0);
}
