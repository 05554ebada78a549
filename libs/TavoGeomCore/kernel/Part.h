#pragma once
// The parametric 3D part of the geometry kernel: the ordered feature history,
// the status of the last regeneration and the display mesh made from what the
// features built. The assembly kernel embeds one in its pool items; the
// viewer, the 3D panes and the meta export ask it for its mesh.
//
// A part is used by one thread at a time. Its atomic busy counter turns a
// mesh request that arrives while a regeneration or another mesh build runs
// on the same part into a return of the current mesh.

#include "TavoGeomCore/kernel/History.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

// Status of a part's last load and regeneration.
struct PartStatus {
    // Codes recorded as their absolute value: they count as warnings.
    QList<int> toleratedCodes;
    // Codes recorded as negative.
    QList<int> forcedErrorCodes;
    // 0 none, greater than 0 warning, less than 0 error.
    int code = 0;
    // The feature that produced the code; null for part-level codes.
    History *feature = nullptr;
    int loadCode = 0;
    QString text;
};

// The description of a part as its native part file gives it.
struct PartDescription {
    bool flag = false;
    QString name = QStringLiteral("Bauteil");
    QString author;
    QString company;
    QString changeDate;
    QString unusedText;
    QString description;
    // A positive model is exported as model type "POS", else "NEG".
    bool positiveModel = true;
    QString formatVersion;
    QString extraText;
};

class Part : public QObject, public ReferencableObject
{
    Q_OBJECT

public:
    // An empty part with its three default planes.
    Part();
    ~Part() override;

    // Drops the features, the body and the mesh and resets the status codes;
    // the header and the settings stay.
    void clear();
    // The part is no longer regenerated; emits invalidated() once.
    void invalidate();
    bool isRegenerated() const { return m_regenerated; }

    // ---- Features -----------------------------------------------------------

    // Appends "Plane XY", "Plane ZX" and "Plane YZ".
    void createDefaultPlanes();
    // Registers a feature, taking a reference; nothing for null. In
    // insertion mode the feature goes right after the rollback marker and
    // becomes the marker.
    void addFeature(History *feature);
    // A default plane is never removed.
    void removeFeature(History *feature);
    // Resets the results of the feature and of every feature after it.
    void featureChanged(History *feature);
    // Marks every feature's result out of date.
    void invalidateAllFeatures();

    // Every feature, in history order.
    const QList<refHandle<History>> &allFeatures() const { return m_features; }
    // The features of the iteration: up to and including the rollback
    // marker (all when there is none). Reads the live list, so features
    // appended while it runs are visited too.
    class FeatureIterator
    {
    public:
        explicit FeatureIterator(const Part *part) : m_part(part) {}
        // The next feature, or null at the end.
        History *next();

    private:
        const Part *m_part;
        int m_index = 0;
        bool m_done = false;
    };
    FeatureIterator featureIterator() const { return FeatureIterator(this); }

    History *featureByName(const QString &name) const;
    QList<History *> featuresOfType(int type) const;
    // The principal plane of the kind (1 XY, 2 YZ, 3 ZX), or null.
    History *fixedPlane(int kind) const;

    History *rollbackMarker() const { return m_rollbackMarker.data(); }
    void setRollbackMarker(History *feature) { m_rollbackMarker = feature; }
    // -1: new features are appended; otherwise the next one is inserted
    // after the rollback marker.
    int insertionMode() const { return m_insertionMode; }
    void setInsertionMode(int mode) { m_insertionMode = mode; }

    // ---- Regeneration and mesh ----------------------------------------------

    // Replays the active features in history order and records their
    // statuses. With allLods false the display mesh starts empty again.
    void regenerate(bool allLods = false);
    // The mesh to draw, owned by the part: regenerated first when the part
    // is out of date, built once and cached until the next regeneration.
    // While the part is busy, the current mesh as it is (possibly null).
    FEMeshPartC *getMeshPart();
    bool isMeshValid() const { return m_meshValid; }
    // An imported body feature was met by the last regeneration.
    bool hasImportedBody() const { return m_hasImportedBody; }

    // ---- Status ---------------------------------------------------------------

    const PartStatus &status() const { return m_status; }
    // Keeps the first error: nothing for code 0 or when an error is recorded
    // already. Tolerated codes become warnings, forced ones errors; the
    // feature gets the resulting code too.
    void recordStatus(int code, History *feature);
    // Chooses the status code tables by a file format version text.
    void selectCodeTables(const QString &formatVersion);
    void setLoadCode(int code) { m_status.loadCode = code; }
    // The user text of the rebuild status code.
    QString rebuildErrorText() const;
    // The user text of a rebuild code; message stands in for codes without
    // a text of their own.
    static QString recalcErrorText(int code, const QString &message);
    // The user text of a file error code; empty for codes without one.
    static QString fileErrorText(int code);
    QString loadErrorText() const { return fileErrorText(m_status.loadCode); }

    PartDescription &header() { return m_header; }
    const PartDescription &header() const { return m_header; }

Q_SIGNALS:
    void invalidated();

private:
    PartStatus m_status;
    QList<refHandle<History>> m_features;
    refHandle<FEMeshPartC> m_mesh;
    bool m_meshValid = false;
    bool m_regenerated = true;
    QString m_regeneratedLod;
    bool m_allLods = false;
    bool m_hasImportedBody = false;
    std::atomic<int> m_busy{0};
    PartDescription m_header;
    int m_insertionMode = -1;
    refHandle<History> m_rollbackMarker;
};
