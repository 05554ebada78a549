#pragma once
// Item definitions of the assembly kernel: one loaded part or assembly
// definition, shared by every placed reference that shows it.

#include "TavoCore/qt/PColor.h"
#include "TavoCore/qt/PPathName.h"
#include "TavoCore/qt/reference.h"

#include <QList>
#include <QString>
#include <QStringList>

class AssConnectionPointC;
class AssMainC;
class VarTab;

// A mate that an assembly declares between two connection points of its
// members.
struct AssConnectionPairS {
    AssConnectionPointC *first = nullptr;
    AssConnectionPointC *second = nullptr;
};

// A constraint between two connection points: which degrees of freedom it
// binds (kind bits), its value and, when free, its current free value.
struct AssConstraintS {
    enum KindBits { TransZ = 1, Tilt = 2, Swivel = 4, RotateZ = 8 };
    AssConnectionPointC *first = nullptr;
    AssConnectionPointC *second = nullptr;
    int kindBits = 0;
    double value = 0.0;
    double freeValue = 0.0;
    bool free = false;
};

class AssItemC
{
public:
    // Item kinds (itemKind).
    enum Kind {
        KindNone = 0,
        KindConfigurationAssembly = 1,
        KindTemplateAssembly = 2,
        KindPart = 3,
        KindBearing = 4,
        KindGenericAssembly = 5,
        KindNative = 6,
        KindAssembly2d = 8,
        KindPart2d = 9,
        KindNoCad = 10,
    };

    AssItemC(AssMainC *main, AssItemC *parent, const QString &displayName, const QString &itemName);
    virtual ~AssItemC();

    AssItemC(const AssItemC &) = delete;
    AssItemC &operator=(const AssItemC &) = delete;

    // 1 for the assembly family, 0 for the part family.
    virtual int isAssembly() const = 0;
    // The unit factor of the definition.
    virtual double unitBase() const = 0;

    AssMainC *main() const { return m_main; }
    AssItemC *parent() const { return m_parent; }
    const QString &displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    const QString &itemName() const { return m_itemName; }
    void setItemName(const QString &name) { m_itemName = name; }
    // The key of the item's group in the meta export; empty from construction.
    QString getGroupKey() const { return m_groupKey; }

    const PPathName &projectPath() const { return m_projectPath; }
    void setProjectPath(const PPathName &path) { m_projectPath = path; }

    int itemKind() const { return m_itemKind; }
    void setItemKind(int kind) { m_itemKind = kind; }
    int geometryKind() const { return m_geometryKind; }
    void setGeometryKind(int kind) { m_geometryKind = kind; }
    // 0 loaded, -1 failed, other values from the part-file reader.
    int loadStatus() const { return m_loadStatus; }
    void setLoadStatus(int status) { m_loadStatus = status; }
    bool isValid() const { return m_valid; }
    void setValid(bool valid) { m_valid = valid; }
    // Set: the pool gives every reference of this item a pool item of its own.
    bool ownInstance() const { return m_option434; }
    void setOwnInstance(bool own) { m_option434 = own; }
    bool inBillOfMaterials() const { return m_inBillOfMaterials; }
    void setInBillOfMaterials(bool in) { m_inBillOfMaterials = in; }
    bool cutInSections() const { return m_cutInSections; }
    void setCutInSections(bool cut) { m_cutInSections = cut; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    // A dummy part stands for a place (a seat, an insertion point) rather
    // than for a real part; the flag of the definition itself.
    bool dummyFlag() const { return m_dummy; }
    void setDummyFlag(bool dummy) { m_dummy = dummy; }
    // The definition or one of its owner definitions carries the dummy flag.
    bool isDummyPart() const;
    // Set: the number text of this child completes the fallback name of its
    // assembly (the text after the content hash).
    bool namingFlag() const { return m_naming; }
    void setNamingFlag(bool naming) { m_naming = naming; }
    // Set: an assembly that holds a single part stands for that part (the
    // meta export then writes the part alone).
    bool onePartFlag() const { return m_onePart; }
    void setOnePartFlag(bool onePart) { m_onePart = onePart; }
    // Set: references are placed by the nine origin formulas (origin x, y,
    // z; X axis x, y, z; Y axis x, y, z) instead of by their parent.
    bool originFormulaFlag() const { return m_originFormula; }
    const QStringList &originFormulas() const { return m_originFormulas; }
    // Missing texts count as "0".
    void setOriginFormulas(bool on, const QStringList &formulas);
    // The definition consists of several solids.
    bool multiSolidFlag() const { return m_multiSolid; }
    void setMultiSolidFlag(bool multiSolid) { m_multiSolid = multiSolid; }

    // The colour of the definition's parts; the main object's default
    // colour until set.
    const PColor &colour() const { return m_colour; }
    void setColour(const PColor &colour) { m_colour = colour; }

    // Descriptive texts of the definition file.
    const QString &description() const { return m_description; }
    void setDescription(const QString &text) { m_description = text; }
    const QString &changeDate() const { return m_changeDate; }
    void setChangeDate(const QString &text) { m_changeDate = text; }
    const QString &author() const { return m_author; }
    void setAuthor(const QString &text) { m_author = text; }
    const QString &company() const { return m_company; }
    void setCompany(const QString &text) { m_company = text; }

    // The scope in which the formulas that name the definition's variables
    // are checked while an assembly is read (a dummy table); null when the
    // definition has none. Held by the definition for its whole life.
    VarTab *variableTable() const;
    void setVariableTable(VarTab *table);

    // The connection points of the definition, owned by it, in file order.
    const QList<AssConnectionPointC *> &connectionPoints() const { return m_connectionPoints; }
    // Takes ownership.
    void addConnectionPoint(AssConnectionPointC *point);
    AssConnectionPointC *findConnectionPoint(const QString &name) const;

private:
    AssMainC *m_main;
    AssItemC *m_parent;
    QString m_displayName;
    QString m_itemName;
    QString m_groupKey;
    PPathName m_projectPath;
    int m_itemKind = KindNone;
    int m_geometryKind = 0;
    int m_loadStatus = 0;
    bool m_valid = true;
    bool m_option434 = false;
    bool m_inBillOfMaterials = true;
    bool m_cutInSections = true;
    bool m_hidden = false;
    bool m_dummy = false;
    bool m_naming = false;
    bool m_onePart = false;
    bool m_originFormula = false;
    QStringList m_originFormulas;
    bool m_multiSolid = false;
    PColor m_colour;
    QString m_description;
    QString m_changeDate;
    QString m_author;
    QString m_company;
    QList<AssConnectionPointC *> m_connectionPoints;
    refHandle<VarTab> m_variableTable;
};

// The assembly family: items that hold child items.
class AssItemBaseAssemblyC : public AssItemC
{
public:
    using AssItemC::AssItemC;
    ~AssItemBaseAssemblyC() override;

    int isAssembly() const override { return 1; }

    // Appends the item. Unless forced, a child whose unit factor differs
    // from this assembly's is refused when there are children already.
    bool addChild(AssItemC *item, bool force);
    int childCount() const { return int(m_children.size()); }
    // Callers pass an index below childCount().
    AssItemC *childAt(int index) const { return m_children.at(index); }
    const QList<AssItemC *> &children() const { return m_children; }
    AssItemC *findChildByDisplayName(const QString &name) const;
    AssItemC *findChildByItemName(const QString &name) const;

    // The path when it names an existing file, else an empty path.
    virtual PPathName resolveFile(const PPathName &path) const;

    // Mates declared between members' connection points.
    const QList<AssConnectionPairS> &connectionPairs() const { return m_connectionPairs; }
    void addConnectionPair(const AssConnectionPairS &pair) { m_connectionPairs.append(pair); }
    const QList<AssConstraintS> &constraints() const { return m_constraints; }
    void addConstraint(const AssConstraintS &constraint) { m_constraints.append(constraint); }

protected:
    // For the kinds that own their children: deletes them, first to last.
    void deleteChildren();

private:
    QList<AssItemC *> m_children;
    QList<AssConnectionPairS> m_connectionPairs;
    QList<AssConstraintS> m_constraints;
};
