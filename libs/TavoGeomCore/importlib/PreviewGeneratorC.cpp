#include "TavoGeomCore/importlib/PreviewGeneratorC.h"

#include "TavoGeomCore/importlib/Mesh2PreviewConverterI.h"
#include "TavoGeomCore/importlib/PreviewGeneratorC_p.h"
#include "TavoGeomCore/importlib/VXMParserC.h"
#include "TavoGeomCore/importlib/stl.h"
#include "TavoGeomCore/meshlib/FEDisplayAssemblyC.h"
#include "TavoGeomCore/meshlib/VXMParserObserverMeshC.h"
#include "TavoGeomCore/translator/tavoformatmgr.h"

#include "TavoCore/qt/PRecursiveMutex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

Q_DECLARE_METATYPE(refHandle<FEMeshAssemblyC>)

class PreviewGeneratorCPrivate : public PPrivateData<PreviewGeneratorC>
{
public:
    using PPrivateData::PPrivateData;

    // Runs fn in the worker's thread: directly when already there, else as a
    // blocking queued call.
    template <class Fn>
    int run(QStringList *written, Fn fn)
    {
        PRecursiveMutexLocker guard(&lock);
        if (QThread::currentThread() == worker->thread())
            fn();
        else
            QMetaObject::invokeMethod(worker, fn, Qt::BlockingQueuedConnection);
        if (written)
            *written = worker->writtenFiles;
        return worker->result;
    }

    PRecursiveMutex lock;
    PreviewGeneratorCImpl *worker = nullptr;
};

// ------------------------------------------------------------------- loading

refHandle<FEMeshAssemblyC> PreviewGeneratorC::loadAssembly(const QString &inputPath, const QString &formatName)
{
    const QString ext = QFileInfo(inputPath).suffix().toLower();
    if (ext == QLatin1String("vxm")) {
        VXMParserC parser;
        FEDisplayAssemblyC display;
        VXMParserObserverMeshC observer(&display, 0);
        if (!parser.setFile(inputPath) || !parser.parse(&observer))
            return refHandle<FEMeshAssemblyC>();
        refHandle<FEMeshPartC> merged(new FEMeshPartC);
        if (!observer.mergeInstances(merged.get()) || merged->faceCount() == 0)
            return refHandle<FEMeshAssemblyC>();
        merged->computeSmoothNormals();
        refHandle<FEMeshAssemblyC> assembly(new FEMeshAssemblyC);
        assembly->addPart(merged);
        return assembly;
    }
    if (ext == QLatin1String("stl")) {
        refHandle<FEMeshAssemblyC> assembly(new FEMeshAssemblyC);
        const int solids = countStlSolidsInFile(inputPath);
        for (int i = 0; i < solids; ++i) {
            refHandle<FEMeshPartC> part(new FEMeshPartC);
            if (part->ReadStlFile(inputPath, unsigned(i)) && part->faceCount() > 0) {
                part->computeSmoothNormals();
                assembly->addPart(part);
            }
        }
        return assembly;
    }
    // Other formats go through the translators that turn them into meshes.
    const PFormatKey mesh(QStringLiteral("MESH"), 3);
    PFormatConversionPath path = formatName.isEmpty()
                                     ? PFormatManager::getConversionPathForFile(inputPath, mesh)
                                     : PFormatManager::getConversionPathFor(PFormatKey(formatName, 0), mesh);
    if (path.isEmpty() || !PFormatManager::testPathPrecond(path, nullptr))
        return refHandle<FEMeshAssemblyC>();
    mDllIfaceExecuteIOC record(1);
    mDllIfaceFileNameC file(0);
    file.setNAME(mzComStringC(inputPath));
    record.setINPUTDATA(file.node(), false);
    if (!PFormatManager::convertPath(path, record))
        return refHandle<FEMeshAssemblyC>();
    const QVariant value = metaTreeStore::variantValue(record.getOUTPUTDATA());
    return value.canConvert<refHandle<FEMeshAssemblyC>>() ? value.value<refHandle<FEMeshAssemblyC>>()
                                                          : refHandle<FEMeshAssemblyC>();
}

// -------------------------------------------------------------------- worker

PreviewGeneratorCImpl::PreviewGeneratorCImpl(Mesh2PreviewConverterI *converter)
    : converter(converter)
{
}

PreviewGeneratorCImpl::~PreviewGeneratorCImpl()
{
    delete converter;
}

bool PreviewGeneratorCImpl::writeImage(const QImage &image, const QString &fileName)
{
    if (image.isNull())
        return false;
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    if (!image.save(fileName))
        return false;
    writtenFiles.append(fileName);
    return true;
}

void PreviewGeneratorCImpl::generate(const QString &inputPath, const QString &formatName)
{
    generate(inputPath, PreviewGeneratorC::loadAssembly(inputPath, formatName));
}

void PreviewGeneratorCImpl::generate(const QString &inputPath, const refHandle<FEMeshAssemblyC> &assembly)
{
    writtenFiles.clear();
    if (!converter) {
        result = -1;
        return;
    }
    bool allWritten = true;
    for (const PRefPtr<PreviewGeneratorOptionsC> &entry : std::as_const(options)) {
        QImage image;
        if (!converter->convertFile(inputPath, entry, image)) {
            if (!assembly) {
                result = -1;
                return;
            }
            image = QImage();
            converter->convertMesh(assembly, entry, image);
        }
        if (!writeImage(image, entry->outputFileName(inputPath)))
            allWritten = false;
    }
    result = allWritten ? 1 : 0;
}

void PreviewGeneratorCImpl::generate(const refHandle<FEMeshAssemblyC> &assembly)
{
    writtenFiles.clear();
    images.clear();
    if (!converter) {
        result = -1;
        return;
    }
    bool allRendered = true;
    for (const PRefPtr<PreviewGeneratorOptionsC> &entry : std::as_const(options)) {
        QImage image;
        if (assembly)
            converter->convertMesh(assembly, entry, image);
        if (image.isNull())
            allRendered = false;
        else
            images.append(image);
    }
    result = allRendered ? 1 : 0;
}

void PreviewGeneratorCImpl::convertImages(const QString &imagePath)
{
    writtenFiles.clear();
    QImage source;
    if (!source.load(imagePath)) {
        result = -1;
        return;
    }
    bool allWritten = true;
    for (const PRefPtr<PreviewGeneratorOptionsC> &entry : std::as_const(options)) {
        const QImage scaled = source.scaled(entry->width(), entry->height(), Qt::IgnoreAspectRatio,
                                            Qt::FastTransformation);
        if (!writeImage(scaled, entry->outputFileName(imagePath)))
            allWritten = false;
    }
    result = allWritten ? 1 : 0;
}

void PreviewGeneratorCImpl::deletePreviewGenerator()
{
    delete converter;
    converter = nullptr;
}

// ----------------------------------------------------------------- generator

PreviewGeneratorC::PreviewGeneratorC(Mesh2PreviewConverterI *converter)
    : d(new PreviewGeneratorCPrivate(this))
{
    qRegisterMetaType<refHandle<FEMeshAssemblyC>>("refHandle<FEMeshAssemblyC>");
    d->worker = new PreviewGeneratorCImpl(converter);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        d->worker->moveToThread(app->thread());
        if (converter)
            converter->moveToThread(app->thread());
    }
}

PreviewGeneratorC::~PreviewGeneratorC()
{
    PreviewGeneratorCImpl *worker = d->worker;
    d->run(nullptr, [worker] { worker->deletePreviewGenerator(); });
    delete worker;
    delete d;
}

void PreviewGeneratorC::addOptions(const PRefPtr<PreviewGeneratorOptionsC> &options)
{
    PRecursiveMutexLocker guard(&d->lock);
    d->worker->options.append(options);
}

PRefPtr<PreviewGeneratorOptionsC> PreviewGeneratorC::options(int index)
{
    PRecursiveMutexLocker guard(&d->lock);
    return d->worker->options.value(index);
}

int PreviewGeneratorC::optionsCount()
{
    PRecursiveMutexLocker guard(&d->lock);
    return int(d->worker->options.size());
}

int PreviewGeneratorC::generate(const QString &inputPath, const refHandle<FEMeshAssemblyC> &assembly,
                                QStringList &writtenFiles)
{
    PreviewGeneratorCImpl *worker = d->worker;
    return d->run(&writtenFiles, [&] { worker->generate(inputPath, assembly); });
}

int PreviewGeneratorC::generate(const QString &inputPath, QStringList &writtenFiles, const QString &formatName)
{
    PreviewGeneratorCImpl *worker = d->worker;
    return d->run(&writtenFiles, [&] { worker->generate(inputPath, formatName); });
}

int PreviewGeneratorC::convertImages(const QString &imagePath, QStringList &writtenFiles)
{
    PreviewGeneratorCImpl *worker = d->worker;
    return d->run(&writtenFiles, [&] { worker->convertImages(imagePath); });
}

int PreviewGeneratorC::generate(const refHandle<FEMeshAssemblyC> &assembly, QList<QImage> &images)
{
    PreviewGeneratorCImpl *worker = d->worker;
    const int result = d->run(nullptr, [&] { worker->generate(assembly); });
    PRecursiveMutexLocker guard(&d->lock);
    images = worker->images;
    return result;
}
