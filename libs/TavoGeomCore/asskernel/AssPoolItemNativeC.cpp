#include "TavoGeomCore/asskernel/AssPoolItemNativeC.h"

#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssPoolItemVarTabC.h"
#include "TavoGeomCore/importlib/VXMParserC.h"
#include "TavoGeomCore/importlib/stl.h"
#include "TavoGeomCore/kernel/HImportedBody.h"
#include "TavoGeomCore/meshlib/FEDisplayAssemblyC.h"
#include "TavoGeomCore/meshlib/FEMeshPartC.h"
#include "TavoGeomCore/meshlib/VXMParserObserverMeshC.h"

#include "TavoCore/qt/PMessage.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/translate/ptranslate.h"

#include <QFileInfo>

namespace {

// Mesh parts read from model files are drawn two-sided and face by face.
refHandle<FEMeshPartC> newModelMesh(bool stl)
{
    refHandle<FEMeshPartC> mesh(new FEMeshPartC);
    mesh->twoSided = true;
    mesh->trianglesOnly = true;
    if (stl) {
        mesh->tolerance = 0.0001;
        mesh->vertexHash.setMergeTolerance(0.0001);
    }
    return mesh;
}

// Every solid of the file into one mesh; a solid that cannot be read adds
// nothing.
void readStlSolids(const QString &path, FEMeshPartC *mesh)
{
    const int count = countStlSolidsInFile(path);
    for (int i = 0; i < count; ++i) {
        const refHandle<FEMeshPartC> solid = newModelMesh(true);
        solid->ReadStlFile(path, unsigned(i));
        mesh->addMesh(solid.data());
    }
}

// The placed parts of the model merged into the mesh; false when the model
// cannot be read.
bool readVxmModel(const QString &path, FEMeshPartC *mesh)
{
    VXMParserC parser;
    FEDisplayAssemblyC assembly;
    VXMParserObserverMeshC observer(&assembly, 1);
    const bool parsed = parser.setFile(path) && parser.parse(&observer);
    if (parser.limitExceeded())
        mesh->lastReadStatus = -8;
    return parsed && observer.mergeInstances(mesh);
}

QString translated(const char *text)
{
    return translateText(QString::fromUtf8(text), QStringLiteral("npordoscope"));
}

} // namespace

AssPoolItemNativeC::AssPoolItemNativeC(AssItemNativeC *definition, AssPoolItemC *parent, AssMainC *main)
    : AssPoolItemBaseAssemblyC(definition, parent, main)
{
    setVarTable(new AssPoolItemVarTabC(this));
}

AssPoolItemNativeC::~AssPoolItemNativeC() = default;

AssItemNativeC *AssPoolItemNativeC::nativeDefinition() const
{
    return static_cast<AssItemNativeC *>(definition());
}

QString AssPoolItemNativeC::getIdentity() const
{
    QList<AssIdentityVarS> given;
    if (main()) {
        const QString view = viewListEntry(main()->getCurrentViewIndex());
        if (!view.isEmpty())
            given.append({QStringLiteral("A"), view});
    }
    given.append({QStringLiteral("VTYP"), QStringLiteral("NATIVE")});
    if (const AssItemNativeC *item = nativeDefinition()) {
        given.append({QStringLiteral("POOLID"), item->poolId().isEmpty() ? item->cadIdent() : item->poolId()});
        given.append({QStringLiteral("CADSYSTEM"), item->cadSystem()});
    }
    return buildIdentity(given);
}

void AssPoolItemNativeC::setVariableValue(const QString &name, const QString &value, const QString &unit)
{
    const AssItemNativeC *item = nativeDefinition();
    const QString cadName = item ? item->variableNameOf(name) : QString();
    if (cadName.isEmpty())
        return;
    for (AssVarRecordS &record : m_currentValues) {
        if (record.name == cadName) {
            record.value = value;
            return;
        }
    }
    AssVarRecordS record;
    record.tabName = name;
    record.name = cadName;
    record.unit = unit;
    record.value = value;
    m_currentValues.append(record);
}

void AssPoolItemNativeC::getVariables(AssVarRecordListT &out)
{
    const AssItemNativeC *item = nativeDefinition();
    out.reserve(out.size() + m_currentValues.size());
    for (AssVarRecordS &record : m_currentValues) {
        if (const AssVarRecordS *desc = item ? item->findVariableByName(record.name) : nullptr) {
            record.desc = desc->desc;
            record.type = desc->type;
            record.deleted = desc->deleted;
            record.hidden = desc->hidden;
            record.precision = desc->precision;
            record.autoVar = desc->autoVar;
        }
        out.append(record);
    }
}

const PStringList &AssPoolItemNativeC::getWantFiles() const
{
    if (m_variant && !m_variant->wantFiles.isEmpty())
        return m_variant->wantFiles;
    static const PStringList none;
    const AssItemNativeC *item = nativeDefinition();
    return item ? item->wantFiles() : none;
}

int AssPoolItemNativeC::loadGeometry(const QString &path)
{
    if (path == m_geometryFile)
        return 0;
    // A path that failed stays recorded: asking again does not retry.
    m_geometryFile = path;
    m_part.clear();
    m_part.createDefaultPlanes();
    if (path.isEmpty())
        return 0;

    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool stl = suffix == QLatin1String("stl");
    if (!stl && suffix != QLatin1String("vxm")) {
        // Only model files are read into parts here; a native part file
        // fails the way an unreadable file does.
        showError(translated("Fehler beim Laden der Datei %1: %2")
                          .arg(PPathName(path).native(), Part::fileErrorText(7)));
        const AssItemC *item = definition();
        showError(translated("Fehler trat auf im Projekt: %1").arg(item ? item->projectPath().native() : QString()));
        return -1;
    }

    const refHandle<FEMeshPartC> mesh = newModelMesh(stl);
    int result = 0;
    if (stl)
        readStlSolids(path, mesh.data());
    else if (!readVxmModel(path, mesh.data()))
        result = -1;

    // The imported body stands in the part even when the model could not be
    // read: the part then shows an empty mesh.
    auto *body = new HImportedBody(QStringLiteral("imp"), &m_part);
    body->setMeshPart(mesh.data());
    m_part.addFeature(body);
    NotificationEventInvalidated changed(body);
    body->notify(&changed);

    m_part.regenerate(false);
    if (m_part.status().code != 0) {
        showError(m_part.rebuildErrorText());
        result = -1;
    }
    return result;
}
