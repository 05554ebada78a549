// Preview images of models written to files named from a template, rendered
// off-screen by the converter that the QObject factory makes by name.

#include "TavoCore/mzcom/proxy/QObjectFactory.h"
#include "TavoGeomCore/importlib/Mesh2PreviewConverterI.h"
#include "TavoGeomCore/importlib/PreviewGeneratorC.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A tetrahedron with one corner towards the viewer.
const char kTetrahedron[] = "solid tetra\n"
                            " facet normal 0 0 -1\n  outer loop\n   vertex 0 0 0\n   vertex 0 10 0\n   vertex 10 0 0\n"
                            "  endloop\n endfacet\n"
                            " facet normal 0 -1 0\n  outer loop\n   vertex 0 0 0\n   vertex 10 0 0\n   vertex 0 0 10\n"
                            "  endloop\n endfacet\n"
                            " facet normal -1 0 0\n  outer loop\n   vertex 0 0 0\n   vertex 0 0 10\n   vertex 0 10 0\n"
                            "  endloop\n endfacet\n"
                            " facet normal 1 1 1\n  outer loop\n   vertex 10 0 0\n   vertex 0 10 0\n   vertex 0 0 10\n"
                            "  endloop\n endfacet\n"
                            "endsolid tetra\n";

Mesh2PreviewConverterI *makeConverter()
{
    return dynamic_cast<Mesh2PreviewConverterI *>(
        QObjectFactory::instance()->create(QStringLiteral("Mesh2PreviewConverterC")));
}

PRefPtr<PreviewGeneratorOptionsC> options(const QString &folder, const QString &fileTemplate, int w, int h)
{
    PRefPtr<PreviewGeneratorOptionsC> o(new PreviewGeneratorOptionsC);
    o->setOutputFolder(folder);
    o->setFileNameTemplate(fileTemplate);
    o->setWidth(w);
    o->setHeight(h);
    return o;
}

// Share of pixels that are not the white background.
double drawnShare(const QImage &image)
{
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return double(drawn) / double(image.width() * image.height());
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(PreviewGenerator, FileNamesFromTheTemplate)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("prev/deep"));
    PRefPtr<PreviewGeneratorOptionsC> o = options(folder, QStringLiteral("%name%_%timestamp%.bmp"), 150, 150);
    EXPECT_TRUE(QFileInfo(folder).isDir()); // made when set
    const QRegularExpression stamped(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(folder + QStringLiteral("/pump_")) + QStringLiteral("\\d+_\\d{1,3}\\.bmp")));
    EXPECT_TRUE(stamped.match(o->outputFileName(QStringLiteral("/models/pump.vxm"))).hasMatch())
        << o->outputFileName(QStringLiteral("/models/pump.vxm")).toStdString();

    o->setFileNameTemplate(QStringLiteral("%name%-%ext%-%name%.png"));
    EXPECT_EQ(o->outputFileName(QStringLiteral("a/b.c.stl")), folder + QStringLiteral("/b.c-stl-b.c.png"));
    PRefPtr<PreviewGeneratorOptionsC> plain(new PreviewGeneratorOptionsC);
    EXPECT_EQ(plain->outputFileName(QStringLiteral("/x/pump.vxm")), QStringLiteral("./pump.bmp"));
    EXPECT_EQ(plain->width(), 150);
    EXPECT_EQ(plain->view(), QStringLiteral("ISOMETRIC"));
}

TEST(PreviewGenerator, StlAndVxmModelsBecomePreviewFiles)
{
    QTemporaryDir dir;
    const QString stl = dir.filePath(QStringLiteral("tetra.stl"));
    ASSERT_TRUE(writeFile(stl, kTetrahedron));
    const QString vxm = QStringLiteral(NPO_SOURCE_DIR "/samples/coloured_cube.vxm");
    ASSERT_TRUE(QFileInfo::exists(vxm));

    Mesh2PreviewConverterI *converter = makeConverter();
    ASSERT_NE(converter, nullptr);
    PRefPtr<PreviewGeneratorC> generator(new PreviewGeneratorC(converter));
    generator->addOptions(options(dir.filePath(QStringLiteral("big")), QStringLiteral("%name%_%ext%.png"), 150, 150));
    generator->addOptions(options(dir.filePath(QStringLiteral("small")), QStringLiteral("%name%.png"), 64, 48));
    ASSERT_EQ(generator->optionsCount(), 2);

    for (const QString &model : { stl, vxm }) {
        SCOPED_TRACE(model.toStdString());
        QStringList written;
        ASSERT_EQ(generator->generate(model, written, QString()), 1);
        const QString base = QFileInfo(model).completeBaseName();
        const QString ext = QFileInfo(model).suffix();
        ASSERT_EQ(written, (QStringList{ dir.filePath(QStringLiteral("big/%1_%2.png").arg(base, ext)),
                                         dir.filePath(QStringLiteral("small/%1.png").arg(base)) }));
        const QImage big(written.at(0));
        const QImage small(written.at(1));
        EXPECT_EQ(big.size(), QSize(150, 150));
        EXPECT_EQ(small.size(), QSize(64, 48));
        // The model fills a good part of the picture, not all of it.
        EXPECT_GT(drawnShare(big), 0.1);
        EXPECT_LT(drawnShare(big), 0.95);
        EXPECT_GT(drawnShare(small), 0.1);
    }

    // The same into memory.
    QList<QImage> images;
    EXPECT_EQ(generator->generate(PreviewGeneratorC::loadAssembly(stl, QString()), images), 1);
    ASSERT_EQ(images.size(), 2);
    EXPECT_GT(drawnShare(images.at(0)), 0.1);
    EXPECT_EQ(generator->generate(refHandle<FEMeshAssemblyC>(), images), 0);
    EXPECT_TRUE(images.isEmpty());
}

TEST(PreviewGenerator, CallsFromOtherThreadsRenderOnTheMainThread)
{
    QTemporaryDir dir;
    const QString stl = dir.filePath(QStringLiteral("tetra.stl"));
    ASSERT_TRUE(writeFile(stl, kTetrahedron));
    PRefPtr<PreviewGeneratorC> generator(new PreviewGeneratorC(makeConverter()));
    generator->addOptions(options(dir.path(), QStringLiteral("%name%.png"), 32, 32));
    QAtomicInt result(-2);
    QStringList written;
    std::thread caller([&] { result.storeRelease(generator->generate(stl, written, QString())); });
    while (result.loadAcquire() == -2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    caller.join();
    EXPECT_EQ(result.loadAcquire(), 1);
    EXPECT_EQ(written.size(), 1);
}

TEST(PreviewGenerator, FailuresAndScaledImages)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.vxm"));
    ASSERT_TRUE(writeFile(broken, "this is no zip archive"));
    PRefPtr<PreviewGeneratorC> generator(new PreviewGeneratorC(makeConverter()));
    QStringList written{ QStringLiteral("stale") };
    // No options: nothing to do, done.
    EXPECT_EQ(generator->generate(broken, written, QString()), 1);
    EXPECT_TRUE(written.isEmpty());

    generator->addOptions(options(dir.filePath(QStringLiteral("a")), QStringLiteral("%name%.png"), 150, 150));
    generator->addOptions(options(dir.filePath(QStringLiteral("b")), QStringLiteral("%name%.png"), 64, 64));
    // The converter does not render files itself and the model cannot be
    // read: nothing can be done.
    EXPECT_EQ(generator->generate(broken, written, QString()), -1);
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(generator->convertImages(dir.filePath(QStringLiteral("missing.png")), written), -1);
    EXPECT_TRUE(written.isEmpty());

    QImage source(300, 100, QImage::Format_RGB32);
    source.fill(Qt::red);
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(source.save(picture));
    EXPECT_EQ(generator->convertImages(picture, written), 1);
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(QImage(written.at(0)).size(), QSize(150, 150));
    EXPECT_EQ(QImage(written.at(1)).size(), QSize(64, 64));

    // Without converter nothing is rendered.
    PRefPtr<PreviewGeneratorC> none(new PreviewGeneratorC(nullptr));
    none->addOptions(options(dir.path(), QStringLiteral("%name%.png"), 8, 8));
    EXPECT_EQ(none->generate(picture, written, QString()), -1);

    // A template without pattern writes every entry to the same file.
    PRefPtr<PreviewGeneratorC> same(new PreviewGeneratorC(makeConverter()));
    same->addOptions(options(dir.path(), QStringLiteral("one.png"), 20, 20));
    same->addOptions(options(dir.path(), QStringLiteral("one.png"), 30, 30));
    EXPECT_EQ(same->convertImages(picture, written), 1);
    EXPECT_EQ(written, (QStringList{ dir.filePath(QStringLiteral("one.png")), dir.filePath(QStringLiteral("one.png")) }));
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("one.png"))).size(), QSize(30, 30));
}
