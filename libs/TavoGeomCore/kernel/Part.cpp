#include "TavoGeomCore/kernel/Part.h"

#include "TavoCore/translate/ptranslate.h"
#include "TavoGeomCore/kernel/HPlane.h"
#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include <QHash>

#include <iterator>

namespace {

// Status code tables by file format version; a new part takes the newest.
const QList<int> &codesUpTo80()
{
    static const QList<int> codes{410, 411, -12, -14};
    return codes;
}

const QList<int> &codesNewest()
{
    static const QList<int> codes{-400, 410, 411, -12, -14, -25};
    return codes;
}

// The detail level a regeneration runs at while detail levels are off.
const QString &defaultDetailLevel()
{
    static const QString level = QStringLiteral("HI");
    return level;
}

QString translated(const char *text)
{
    return translateText(QString::fromUtf8(text), QStringLiteral("npordoscope"));
}

// Counts a regeneration or mesh build for as long as it runs.
class BusyGuard
{
public:
    explicit BusyGuard(std::atomic<int> &busy) : m_busy(busy) { ++m_busy; }
    ~BusyGuard() { --m_busy; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    std::atomic<int> &m_busy;
};

} // namespace

Part::Part()
{
    m_status.toleratedCodes = codesNewest();
    createDefaultPlanes();
}

Part::~Part()
{
    clear();
}

void Part::clear()
{
    // The features go first: an imported body shares its mesh with the part.
    m_rollbackMarker.reset();
    m_features.clear();
    m_regenerated = false;
    m_meshValid = false;
    m_mesh.reset();
    m_status.code = 0;
    m_status.loadCode = 0;
    m_status.feature = nullptr;
}

void Part::invalidate()
{
    if (!m_regenerated)
        return;
    m_regenerated = false;
    Q_EMIT invalidated();
}

void Part::createDefaultPlanes()
{
    addFeature(new HPlane(HPlane::KindXY, QStringLiteral("Plane XY"), this));
    addFeature(new HPlane(HPlane::KindZX, QStringLiteral("Plane ZX"), this));
    addFeature(new HPlane(HPlane::KindYZ, QStringLiteral("Plane YZ"), this));
}

void Part::addFeature(History *feature)
{
    if (!feature)
        return;
    if (m_insertionMode != -1 && m_rollbackMarker) {
        const int at = int(m_features.indexOf(m_rollbackMarker));
        if (at >= 0) {
            m_features.insert(at + 1, refHandle<History>(feature));
            featureChanged(feature);
        } else {
            m_features.append(refHandle<History>(feature));
        }
        m_rollbackMarker = feature;
        m_insertionMode = -1;
        return;
    }
    m_features.append(refHandle<History>(feature));
}

void Part::removeFeature(History *feature)
{
    if (!feature)
        return;
    if (feature->featureType() == History::TypePlane) {
        const int kind = static_cast<HPlane *>(feature)->getPlaneKind();
        if (kind >= HPlane::KindXY && kind <= HPlane::KindZX)
            return;
    }
    m_rollbackMarker.reset();
    for (int i = 0; i < m_features.size(); ++i) {
        if (m_features.at(i).data() == feature) {
            m_features.removeAt(i);
            break;
        }
    }
}

void Part::featureChanged(History *feature)
{
    bool reached = false;
    for (const refHandle<History> &f : m_features) {
        reached = reached || f.data() == feature;
        if (reached) {
            f->resetResult();
            f->checkReferences();
        }
    }
}

void Part::invalidateAllFeatures()
{
    for (const refHandle<History> &f : m_features)
        f->resetResult();
}

History *Part::FeatureIterator::next()
{
    if (m_done || m_index >= m_part->m_features.size())
        return nullptr;
    History *feature = m_part->m_features.at(m_index++).data();
    if (feature == m_part->m_rollbackMarker.data())
        m_done = true;
    return feature;
}

History *Part::featureByName(const QString &name) const
{
    for (const refHandle<History> &f : m_features)
        if (f->getName() == name)
            return f.data();
    return nullptr;
}

QList<History *> Part::featuresOfType(int type) const
{
    QList<History *> found;
    for (const refHandle<History> &f : m_features)
        if (f->featureType() == type)
            found.append(f.data());
    return found;
}

History *Part::fixedPlane(int kind) const
{
    for (const refHandle<History> &f : m_features)
        if (f->featureType() == History::TypePlane && static_cast<HPlane *>(f.data())->getPlaneKind() == kind)
            return f.data();
    return nullptr;
}

void Part::regenerate(bool allLods)
{
    if (m_regenerated && allLods && (m_regeneratedLod == defaultDetailLevel() || m_regeneratedLod.isEmpty()))
        return;
    m_regeneratedLod.clear();
    m_allLods = allLods;
    if (allLods)
        invalidateAllFeatures();

    BusyGuard busy(m_busy);
    m_status.code = 0;
    m_status.loadCode = 0;
    m_status.feature = nullptr;
    m_hasImportedBody = false;
    if (!allLods)
        m_mesh = new FEMeshPartC;

    // A regeneration for all levels builds into a scratch mesh and leaves
    // the display mesh alone.
    refHandle<FEMeshPartC> scratch;
    refHandle<FEMeshPartC> &target = allLods ? scratch : m_mesh;
    FeatureBody *running = nullptr;
    FeatureIterator it = featureIterator();
    while (History *feature = it.next()) {
        if (feature->featureType() == History::TypeImportedBody)
            m_hasImportedBody = true;
        if (!feature->isActive())
            continue;
        feature->rebuild(&running, &target);
        recordStatus(feature->getStatus(), feature);
    }

    if (!allLods)
        m_meshValid = false;
    m_regenerated = true;
    m_regeneratedLod = defaultDetailLevel();
    m_allLods = false;
}

FEMeshPartC *Part::getMeshPart()
{
    if (m_busy > 0)
        return m_mesh.data();
    // A stale part would hand out the mesh of its previous state.
    if (!m_regenerated)
        regenerate(false);
    BusyGuard busy(m_busy);
    if (!m_mesh || !m_meshValid) {
        if (!m_mesh)
            m_mesh = new FEMeshPartC;
        // Without a solid modeller the only geometry is what imported bodies
        // put into the mesh directly; a part without one has an empty mesh.
        m_meshValid = true;
    }
    return m_mesh.data();
}

void Part::recordStatus(int code, History *feature)
{
    if (code == 0 || m_status.code < 0)
        return;
    if (m_status.toleratedCodes.contains(code))
        code = qAbs(code);
    if (m_status.forcedErrorCodes.contains(code))
        code = -qAbs(code);
    m_status.code = code;
    if (feature)
        feature->setStatus(code);
    m_status.feature = feature;
}

void Part::selectCodeTables(const QString &formatVersion)
{
    bool ok = false;
    double version = formatVersion.trimmed().toDouble(&ok);
    if (!ok)
        version = 0;
    m_status.toleratedCodes = version <= 8.0 ? codesUpTo80() : codesNewest();
    m_status.forcedErrorCodes.clear();
}

QString Part::rebuildErrorText() const
{
    return recalcErrorText(m_status.code, m_status.text);
}

QString Part::recalcErrorText(int code, const QString &message)
{
    // Rows that name a warning and an error share their text.
    static const QHash<int, const char *> texts{
            {-2, "Der Fehler liegt im Sketch."},
            {-3, "Die Extrusionslänge muß größer als 0 sein."},
            {-4, "Die Fläche, auf die skizziert wurde, ist nicht mehr vorhanden"},
            {-5, "Der Rotationswinkel muß größer 0 und kleiner gleich 360 Grad sein."},
            {-6, "Dem Sketch fehlt die Rotationsachse!"},
            {-7, "Interner Fehler bei der Berechnung. Durch Änderung der zuletzt hinzugefügten Features kann der "
                 "Fehler behoben werden."},
            {-8, "Der Sketch, auf den dieses Feature referenziert, ist leer."},
            {-9, "Im Sketch, aus dem das Basismuster entsteht, fehlt der Musterursprung."},
            {-10, "Die Ebene, auf der das Basismuster steht, ist nicht parallel zur Ebene mit den Musterpunkten."},
            {-11, "Als erstes Feature befindet sich ein Schnitt in der Historie."},
            {12, "Die Objekte sind nicht zusammenhänged (disjoint feature BSP)!"},
            {-12, "Die Objekte sind nicht zusammenhänged (disjoint feature BSP)!"},
            {14, "Die Geometrie befindet sich komplett innerhalb einer anderen Geometrie!"},
            {-14, "Die Geometrie befindet sich komplett innerhalb einer anderen Geometrie!"},
            {-15, "Non Manifold : An einer Kante müssen genau 2 Ebenen weiterführen. Hier führen mehrere weiter."},
            {-16, "Open Edge : An einer Kante müssen genau 2 Ebenen weiterführen. Hier führen nur eine weiter."},
            {-17, "Formschräge führt zu ungültiger Geometrie. Evtl. ist der Winkel zu groß!"},
            {-18, "Die beiden Skizzen des Verlaufs müssen parallel sein."},
            {-19, "Die beiden Skizzen des Verlaufs müssen die gleiche Anzahl Sketchelemente beinhalten."},
            {-20, "Die beiden Skizzen des Verlaufs dürfen keine Löcher haben."},
            {-21, "Die beiden Skizzen des Verlaufs müssen jeweils einen Musterursprung als Start haben."},
            {-22, "Eine Seite der Featureoperation ist ungültig weil der Körper nicht geschnitten wird."},
            {-23, "In einem Level of Detail wurde ein Sketch entfernt der Anfügepunkte enthält."},
            {24, "Der Elementname enthält ungültige/unerlaubte Zeichen."},
            {-24, "Der Elementname enthält ungültige/unerlaubte Zeichen."},
            {25, "Len Edge : Die Kante ist zu kurz oder lang."},
            {-25, "Len Edge : Die Kante ist zu kurz oder lang."},
            {-120, "Die Objekte sind nicht zusammenhänged (disjoint feature CALC)!"},
            {-201, "An einer Kante fuehren mehr als 1 Kante weiter."},
            {-202, "Das Sketch ist nicht geschlossen."},
            {-203, "Es schneiden bzw. beruehren sich Kanten."},
            {-204, "Unbekannter Fehler."},
            {-205, "Zu wenig Kanten."},
            {-206, "Keine Kanten vorhanden."},
            {-207, "Eine Kontur schneidet die Mittellinie."},
            {-208, "Eine Linie liegt genau auf der Mittellinie."},
            {-209, "In einem Loch befindet sich eine Kontur."},
            {-210, "Zwei getrennte Konturen."},
            {-211, "Es dürfen sich nur auf einer Seite der Mittellinie Elemente befinden."},
            {-214, "Die Centerline darf nur an zwei Punkte berührt werden, oder an keinem."},
            {-215, "Bei Rotationskörpern ist nur eine Kontur erlaubt."},
            {-216, "2 Sketchelemente liegen zu nahe beieinander, schneiden sich jedoch nicht."},
            {-218, "Sketch Connectionpoint Matrix ist fehlerhaft."},
            {-219, "Sketch Connectionpoint Name ist doppelt."},
            {300, "Pattern Elemente bilden kein reguläres Kreis- oder Rechtecksmuster."},
            {301, "Pattern Elemente berühren sich gegenseitig."},
            {302, "Pattern Elemente unbenutzt."},
            {303, "sehr kleines Featureelement"},
            {304, "Publiziertes Elemente wurde nicht gefunden"},
            {305, "Ein Element konnte nicht gefunden oder zugeordnet werden."},
            {-305, "Ein Element konnte nicht gefunden oder zugeordnet werden."},
            {400, "Gewindedefinition entspricht keinem Standard."},
            {-400, "Gewindedefinition entspricht keinem Standard."},
            {410, "Automatisch berechnete Gewindedefinition ist uneindeutig."},
            {-410, "Automatisch berechnete Gewindedefinition ist uneindeutig."},
            {411, "Automatisch berechnete Gewindedefinition entspricht keinem Standard."},
            {-411, "Automatisch berechnete Gewindedefinition entspricht keinem Standard."},
            {412, "Automatisch berechnete Gewindedefinition ist ungültig."},
            {-412, "Automatisch berechnete Gewindedefinition ist ungültig."},
    };
    if (code == -121)
        return message;
    if (code == -26)
        return translated("Das erzeugen der Gewinde benötigt mehr Speicher als in ihrem System verfügbar ist.") +
               QLatin1Char('\n') + translated("Bitte deaktivieren sie die Gewinde und versuchen es erneut.");
    if (const char *text = texts.value(code))
        return translated(text);
    return message.isEmpty() ? translated("unbekannte Meldung") : message;
}

QString Part::fileErrorText(int code)
{
    static const char *const texts[] = {
            "Datei ist fehlerhaft!",    "Datei konnte nicht geöffnet werden!",
            "Datei konnte nicht geschrieben werden!", "Fehler beim Lesen!",
            "Falscher Header!",         "Unerwartetes Dateiende!",
            "Dateiinhalt entspricht nicht dem Dateityp!",
    };
    if (code < 1 || code > int(std::size(texts)))
        return QString();
    return translated(texts[code - 1]);
}
