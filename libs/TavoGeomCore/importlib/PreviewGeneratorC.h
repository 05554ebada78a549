#pragma once
// Writes preview images of 3D models to files. A model file (VXM or STL) is
// loaded into a mesh assembly, the converter renders one image per options
// entry, and each image is saved under a name made from the entry's
// template. Any thread may call; the rendering runs in the application's
// main thread, one caller at a time.
//
// Results: 1 when every entry produced its image, 0 when one did not, -1
// when nothing could be done.

#include "TavoCore/qt/reference.h"
#include "TavoGeomCore/importlib/PreviewGeneratorOptionsC.h"
#include "TavoGeomCore/meshlib/FEMeshAssemblyC.h"

#include <QImage>
#include <QList>
#include <QStringList>

class Mesh2PreviewConverterI;
class PreviewGeneratorCPrivate;

class AbstractPreviewGeneratorC : public PRefObject
{
public:
    virtual void addOptions(const PRefPtr<PreviewGeneratorOptionsC> &options) = 0;
    virtual PRefPtr<PreviewGeneratorOptionsC> options(int index) = 0;
    virtual int optionsCount() = 0;
    virtual int generate(const QString &inputPath, const refHandle<FEMeshAssemblyC> &assembly,
                         QStringList &writtenFiles) = 0;
    virtual int generate(const QString &inputPath, QStringList &writtenFiles, const QString &formatName) = 0;
    virtual int convertImages(const QString &imagePath, QStringList &writtenFiles)
    {
        Q_UNUSED(imagePath);
        Q_UNUSED(writtenFiles);
        return 0;
    }
};

class PreviewGeneratorC : public AbstractPreviewGeneratorC
{
public:
    // Takes the converter over; it lives in the application's main thread.
    explicit PreviewGeneratorC(Mesh2PreviewConverterI *converter);
    ~PreviewGeneratorC() override;

    void addOptions(const PRefPtr<PreviewGeneratorOptionsC> &options) override;
    PRefPtr<PreviewGeneratorOptionsC> options(int index) override;
    int optionsCount() override;
    int generate(const QString &inputPath, const refHandle<FEMeshAssemblyC> &assembly,
                 QStringList &writtenFiles) override;
    int generate(const QString &inputPath, QStringList &writtenFiles, const QString &formatName) override;
    int convertImages(const QString &imagePath, QStringList &writtenFiles) override;
    // Renders into memory.
    virtual int generate(const refHandle<FEMeshAssemblyC> &assembly, QList<QImage> &images);

    // The assembly of a model file (VXM, STL, or any format that translators
    // convert into a mesh); empty when it cannot be read.
    static refHandle<FEMeshAssemblyC> loadAssembly(const QString &inputPath, const QString &formatName);

private:
    Q_DISABLE_COPY(PreviewGeneratorC)
    PreviewGeneratorCPrivate *d;
};
