#pragma once
// What one preview image is to look like and where it goes: its size, the
// template of its file name, the output folder, and what the converter
// renders with (view, settings, view matrix).

#include "TavoCore/qt/PConfig.h"
#include "TavoCore/qt/reference.h"
#include "math/matrixC4x4.h"

#include <QObject>
#include <QString>

class PreviewGeneratorOptionsCPrivate;

class PreviewGeneratorOptionsC : public QObject, public PRefObject
{
public:
    PreviewGeneratorOptionsC();
    ~PreviewGeneratorOptionsC() override;

    int width() const;
    void setWidth(int width);
    int height() const;
    void setHeight(int height);
    // "%name%" (file name without its last extension), "%ext%" and
    // "%timestamp%" are replaced; the default is "%name%.bmp".
    QString fileNameTemplate() const;
    void setFileNameTemplate(const QString &fileNameTemplate);
    QString outputFolder() const;
    // Expands variables and creates the folder when it does not exist.
    void setOutputFolder(const QString &folder);

    // For the converter.
    QString view() const;
    void setView(const QString &view);
    QString settingsName() const;
    void setSettingsName(const QString &name);
    PRefPtr<PConfig> settings() const;
    matrixC4x4 viewMatrix() const;
    void setViewMatrix(const matrixC4x4 &matrix);

    // The output file of this entry for an input path.
    QString outputFileName(const QString &inputPath) const;

private:
    Q_DISABLE_COPY(PreviewGeneratorOptionsC)
    PreviewGeneratorOptionsCPrivate *d;
};
