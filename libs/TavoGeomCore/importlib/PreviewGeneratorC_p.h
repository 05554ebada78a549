#pragma once
// The worker of the preview generator: lives in the application's main
// thread, where the converter renders.

#include "TavoGeomCore/importlib/PreviewGeneratorC.h"

#include <QObject>

class PreviewGeneratorCImpl : public QObject
{
    Q_OBJECT

public:
    explicit PreviewGeneratorCImpl(Mesh2PreviewConverterI *converter);
    ~PreviewGeneratorCImpl() override;

    QList<PRefPtr<PreviewGeneratorOptionsC>> options;
    Mesh2PreviewConverterI *converter;
    int result = -1;
    QStringList writtenFiles;
    QList<QImage> images;

public slots:
    void generate(const QString &inputPath, const QString &formatName);
    void generate(const QString &inputPath, const refHandle<FEMeshAssemblyC> &assembly);
    void generate(const refHandle<FEMeshAssemblyC> &assembly);
    void convertImages(const QString &imagePath);
    void deletePreviewGenerator();

private:
    bool writeImage(const QImage &image, const QString &fileName);
};
