#pragma once
// Small PNG images built byte by byte, so that tests choose colour type, bit
// depth, palette, transparency chunk and gamma freely; and a current GL
// context for the texture tests.

#include <QByteArray>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QString>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

namespace PngTest {

inline quint32 crc32(const QByteArray &data)
{
    static quint32 table[256] = {};
    if (!table[1]) {
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    }
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline QByteArray be32(quint32 v)
{
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}

inline QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    return be32(quint32(data.size())) + body + be32(crc32(body));
}

enum ColorType { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

struct Spec {
    int width = 1;
    int height = 1;
    ColorType type = Rgb;
    int depth = 8;
    // Rows without filter bytes, packed as the PNG stores them.
    QByteArray rows;
    QByteArray palette; // RGB triples
    QByteArray transparency;
    double gamma = 0; // written as a gAMA chunk when set
};

inline QByteArray makePng(const Spec &s)
{
    QByteArray ihdr = be32(quint32(s.width)) + be32(quint32(s.height));
    ihdr += char(s.depth);
    ihdr += char(s.type);
    ihdr += QByteArray(3, 0);
    const int rowBytes = s.rows.size() / s.height;
    QByteArray filtered;
    for (int y = 0; y < s.height; ++y)
        filtered += char(0) + s.rows.mid(y * rowBytes, rowBytes);
    // qCompress gives a zlib stream behind a four-byte length.
    const QByteArray idat = qCompress(filtered).mid(4);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += chunk("IHDR", ihdr);
    if (s.gamma > 0)
        png += chunk("gAMA", be32(quint32(s.gamma * 100000 + 0.5)));
    if (!s.palette.isEmpty())
        png += chunk("PLTE", s.palette);
    if (!s.transparency.isEmpty())
        png += chunk("tRNS", s.transparency);
    png += chunk("IDAT", idat);
    png += chunk("IEND", QByteArray());
    return png;
}

// Solid rows of one pixel value.
inline QByteArray fill(int w, int h, const QByteArray &pixel)
{
    return pixel.repeated(w * h);
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(bytes);
}

// A fixture with a current GL context; without one the tests fail loudly.
class GLContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        surface = std::make_unique<QOffscreenSurface>();
        surface->create();
        context = std::make_unique<QOpenGLContext>();
        ASSERT_TRUE(context->create()) << "no OpenGL context could be created on this display";
        ASSERT_TRUE(context->makeCurrent(surface.get())) << "the OpenGL context cannot be made current";
    }
    void TearDown() override
    {
        if (context)
            context->doneCurrent();
    }

    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
};

} // namespace PngTest
