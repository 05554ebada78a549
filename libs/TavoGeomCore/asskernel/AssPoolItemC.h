#pragma once
// Pool items: what every reference of one definition shares (the texts of
// the definition's current state, its previews and its identity), held
// once in the pool of the assembly document.

#include "TavoGeomCore/tavotab/TavoTab.h"

#include <QList>
#include <QString>

#include <memory>

class AssItemC;
class AssMainC;
class AssPoolItemVarTabBaseC;
class FEMeshPartC;
class Part;

// One preview of a definition: a view, its text, its bitmap and the click
// areas on that bitmap.
struct AssPreviewEntryS {
    QString viewName;
    QString viewText;
    QString bitmap;
    QString clickArea;
};

// A name and its value, as the identity text lists them.
struct AssIdentityVarS {
    QString name;
    QString value;
};

class AssPoolItemC
{
public:
    AssPoolItemC(AssItemC *definition, AssPoolItemC *parent, AssMainC *main);
    virtual ~AssPoolItemC();

    AssPoolItemC(const AssPoolItemC &) = delete;
    AssPoolItemC &operator=(const AssPoolItemC &) = delete;

    // Called by a reference right after it attached the pool item.
    virtual void onAttached() = 0;
    virtual bool isAssembly() const = 0;
    // False only when a table is loaded and has no current line.
    virtual bool hasValidLine() const { return true; }
    bool isLoaded() const { return m_loaded; }
    // Whether the part shows the connection point of the name; pool items
    // whose part has a feature history hide the points of features that are
    // absent, hidden or left out at the current detail level.
    virtual bool showsConnectionPoint(const QString &) const { return true; }
    // The text that names the definition and its current state.
    virtual QString getIdentity() const;

    // Texts of the current table line; empty while no table is loaded.
    virtual QString getNB(bool translate, bool resolve, const QString &language) const;
    virtual QString getLINA(bool translate, bool resolve, const QString &language) const;
    virtual QString getNN(bool translate, const QString &language) const;
    virtual QString getNT(bool translate, const QString &language) const;

    AssItemC *definition() const { return m_definition; }
    AssPoolItemC *parentPoolItem() const { return m_parent; }
    AssMainC *main() const { return m_main; }
    int id() const { return m_id; }
    // 0 usable, -1 loading failed.
    int status() const { return m_status; }
    void setStatus(int status) { m_status = status; }

    // References that use this pool item; the pool deletes it at 0.
    int userCount() const { return m_userCount; }
    void addUser() { ++m_userCount; }
    void removeUser() { --m_userCount; }

    bool usedMark() const { return m_usedMark; }
    void setUsedMark(bool used) { m_usedMark = used; }
    bool assignmentsInvalid() const { return m_assignmentsInvalid; }
    void setAssignmentsInvalid(bool invalid) { m_assignmentsInvalid = invalid; }

    // The name of the selected model variant; published as "M" in the
    // identity when set.
    const QString &modiVariant() const { return m_modiVariant; }
    void setModiVariant(const QString &variant) { m_modiVariant = variant; }

    // The part table of the definition's current state; null while none is
    // loaded. The NN and NT texts come from it.
    const PRefPtr<TavoTab> &table() const { return m_table; }
    void setTable(const PRefPtr<TavoTab> &table) { m_table = table; }
    bool isTableLoaded() const { return bool(m_table); }

    // The scope of the formulas of the references placed here: part-like
    // items answer the columns of their part table, assemblies the
    // variables of their components; null for items without one.
    AssPoolItemVarTabBaseC *getVarTable() const;

    // The kernel part of the definition, for the pool items that hold one.
    virtual Part *getPart() const { return nullptr; }
    // The triangle mesh of the definition's part geometry, held once for
    // every reference: the kernel part's mesh when there is a part, else the
    // mesh set here; null while none is loaded.
    FEMeshPartC *meshPart() const;
    void setMeshPart(std::unique_ptr<FEMeshPartC> mesh);

    QList<AssPreviewEntryS> &previews() { return m_previews; }
    const QList<AssPreviewEntryS> &previews() const { return m_previews; }
    // The view name of the preview at the index; empty outside the list.
    QString viewListEntry(int index) const;

    // A process-wide serial number; the first pool item gets 1.
    static int nextPoolItemId();

protected:
    // Completes the given variables with the predefined ones (a given name
    // wins, compared without regard to case) and writes the identity text.
    QString buildIdentity(QList<AssIdentityVarS> &given) const;
    void setLoaded(bool loaded) { m_loaded = loaded; }
    // Takes a reference on the table; the destructor deletes the table's
    // unused variables and detaches it before letting it go.
    void setVarTable(AssPoolItemVarTabBaseC *table);

private:
    AssItemC *m_definition;
    AssPoolItemC *m_parent;
    AssMainC *m_main;
    bool m_usedMark = false;
    bool m_loaded = false;
    bool m_assignmentsInvalid = false;
    int m_status = 0;
    QString m_modiVariant;
    QList<AssPreviewEntryS> m_previews;
    int m_id;
    int m_userCount = 0;
    std::unique_ptr<FEMeshPartC> m_meshPart;
    PRefPtr<TavoTab> m_table;
    refHandle<AssPoolItemVarTabBaseC> m_varTable;
};

// The assembly-like pool items.
class AssPoolItemBaseAssemblyC : public AssPoolItemC
{
public:
    using AssPoolItemC::AssPoolItemC;
    bool isAssembly() const override { return true; }
};
