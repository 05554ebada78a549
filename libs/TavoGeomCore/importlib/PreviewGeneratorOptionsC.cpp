#include "TavoGeomCore/importlib/PreviewGeneratorOptionsC.h"

#include "TavoCore/qt/PString.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

class PreviewGeneratorOptionsCPrivate : public PPrivateData<PreviewGeneratorOptionsC>
{
public:
    using PPrivateData::PPrivateData;

    int width = 150;
    int height = 150;
    QString fileNameTemplate = QStringLiteral("%name%.bmp");
    QString view = QStringLiteral("ISOMETRIC");
    QString outputFolder;
    QString settingsName = QStringLiteral("blank");
    PRefPtr<PConfig> settings = PConfig::create(true);
    matrixC4x4 viewMatrix;
};

PreviewGeneratorOptionsC::PreviewGeneratorOptionsC()
    : d(new PreviewGeneratorOptionsCPrivate(this))
{
}

PreviewGeneratorOptionsC::~PreviewGeneratorOptionsC()
{
    delete d;
}

int PreviewGeneratorOptionsC::width() const { return d->width; }
void PreviewGeneratorOptionsC::setWidth(int width) { d->width = width; }
int PreviewGeneratorOptionsC::height() const { return d->height; }
void PreviewGeneratorOptionsC::setHeight(int height) { d->height = height; }
QString PreviewGeneratorOptionsC::fileNameTemplate() const { return d->fileNameTemplate; }
void PreviewGeneratorOptionsC::setFileNameTemplate(const QString &t) { d->fileNameTemplate = t; }
QString PreviewGeneratorOptionsC::outputFolder() const { return d->outputFolder; }
QString PreviewGeneratorOptionsC::view() const { return d->view; }
void PreviewGeneratorOptionsC::setView(const QString &view) { d->view = view; }
QString PreviewGeneratorOptionsC::settingsName() const { return d->settingsName; }
void PreviewGeneratorOptionsC::setSettingsName(const QString &name) { d->settingsName = name; }
PRefPtr<PConfig> PreviewGeneratorOptionsC::settings() const { return d->settings; }
matrixC4x4 PreviewGeneratorOptionsC::viewMatrix() const { return d->viewMatrix; }
void PreviewGeneratorOptionsC::setViewMatrix(const matrixC4x4 &matrix) { d->viewMatrix = matrix; }

void PreviewGeneratorOptionsC::setOutputFolder(const QString &folder)
{
    d->outputFolder = expandVariables(folder);
    if (!d->outputFolder.isEmpty() && !QFileInfo::exists(d->outputFolder))
        QDir().mkpath(d->outputFolder);
}

QString PreviewGeneratorOptionsC::outputFileName(const QString &inputPath) const
{
    const QFileInfo input(inputPath);
    const QString fileName = input.fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString name = d->fileNameTemplate;
    name.replace(QLatin1String("%name%"), base);
    name.replace(QLatin1String("%ext%"), ext);
    name.replace(QLatin1String("%timestamp%"),
                 QStringLiteral("%1_%2").arg(now.toSecsSinceEpoch()).arg(now.time().msec()));
    return (d->outputFolder.isEmpty() ? QStringLiteral(".") : d->outputFolder) + QLatin1Char('/') + name;
}
