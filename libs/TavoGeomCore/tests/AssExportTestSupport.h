#pragma once
// Small definitions, pool items and references for the tests of the meta
// export: assemblies and parts whose texts are given, parts with a box mesh.

#include "MeshTestUtil.h"

#include "TavoGeomCore/asskernel/AssItemC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssPoolC.h"
#include "TavoGeomCore/asskernel/AssPoolItemC.h"
#include "TavoGeomCore/asskernel/AssRefConnectionPointC.h"
#include "TavoGeomCore/asskernel/AssRefItemC.h"
#include "TavoGeomCore/schema/m3dAsm.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace asstest {

class AssemblyItem : public AssItemBaseAssemblyC
{
public:
    using AssItemBaseAssemblyC::AssItemBaseAssemblyC;
    double unitBase() const override { return m_unit; }
    void setUnitBase(double unit) { m_unit = unit; }

private:
    double m_unit = 1.0;
};

class PartItem : public AssItemC
{
public:
    using AssItemC::AssItemC;
    int isAssembly() const override { return 0; }
    double unitBase() const override { return 1.0; }
};

// Texts given per language; a language without its own text reads the
// text of the empty language.
struct PoolTexts {
    QHash<QString, QString> nb, lina;

    static QString of(const QHash<QString, QString> &texts, const QString &language)
    {
        return texts.contains(language) ? texts.value(language) : texts.value(QString());
    }
};

template <class Base> class PoolItem : public Base
{
public:
    PoolItem(AssItemC *definition, AssMainC *main, const QString &nb)
        : Base(definition, nullptr, main)
    {
        texts.nb.insert(QString(), nb);
    }
    void onAttached() override {}
    QString getNB(bool, bool, const QString &language) const override { return PoolTexts::of(texts.nb, language); }
    QString getLINA(bool, bool, const QString &language) const override
    {
        return PoolTexts::of(texts.lina, language);
    }

    PoolTexts texts;
};

class PartPoolItem : public PoolItem<AssPoolItemC>
{
public:
    using PoolItem<AssPoolItemC>::PoolItem;
    bool isAssembly() const override { return false; }
};

typedef PoolItem<AssPoolItemBaseAssemblyC> AssemblyPoolItem;

class AssemblyRef : public AssRefItemBaseAssemblyC
{
public:
    AssemblyRef(AssItemC *definition, AssRefItemC *parent, AssMainC *main, const QString &nb)
        : AssRefItemBaseAssemblyC(definition, nullptr, nullptr, parent, main)
    {
        attachPoolItem(main->pool()->addItem(new AssemblyPoolItem(definition, main, nb)));
        if (auto *up = dynamic_cast<AssRefItemBaseAssemblyC *>(parent))
            up->appendChild(this);
    }
    bool computePlacements(const matrixC4x4 &, bool &placed) override { return placed = true; }
};

// A part with a box mesh from lo to hi, placed once by placement. A part
// inserted by a rule at a connection point is listed there and not among
// the parent's children.
class PartRef : public AssRefItemC
{
public:
    PartRef(AssItemC *definition, AssRuleC *rule) : AssRefItemC(definition, rule, nullptr, nullptr, nullptr) {}
    PartRef(AssItemC *definition, AssRefItemC *parent, AssMainC *main, const QString &nb, const Point3D &lo,
            const Point3D &hi, const matrixC4x4 &placement, AssRuleC *rule = nullptr,
            AssRefConnectionPointC *attachPoint = nullptr);
    int getKind() const override { return KindPart; }
    bool computePlacements(const matrixC4x4 &, bool &placed) override { return placed = true; }
    PartPoolItem *texts() const { return static_cast<PartPoolItem *>(poolItem()); }
};

inline PartRef::PartRef(AssItemC *definition, AssRefItemC *parent, AssMainC *main, const QString &nb,
                        const Point3D &lo, const Point3D &hi, const matrixC4x4 &placement, AssRuleC *rule,
                        AssRefConnectionPointC *attachPoint)
    : AssRefItemC(definition, rule, attachPoint, parent, main)
{
    auto *item = new PartPoolItem(definition, main, nb);
    auto mesh = std::make_unique<FEMeshPartC>();
    meshtest::addTriangles(*mesh, meshtest::boxTriangles(lo, hi));
    item->setMeshPart(std::move(mesh));
    attachPoolItem(main->pool()->addItem(item));
    if (attachPoint)
        attachPoint->appendInsertedReference(this);
    else if (auto *up = dynamic_cast<AssRefItemBaseAssemblyC *>(parent))
        up->appendChild(this);
    setPlacementCount(1);
    setPlacement(placement, 0);
}

inline matrixC4x4 translation(double x, double y, double z)
{
    matrixC4x4 m;
    m.data()[3] = x;
    m.data()[7] = y;
    m.data()[11] = z;
    return m;
}

struct RefTreeDeleter {
    void operator()(AssRefItemC *reference) const { AssRefItemC::deleteTree(reference); }
};
typedef std::unique_ptr<AssRefItemC, RefTreeDeleter> RefTreeT;

// The translation of each member, as "x y z" texts in member order.
inline QStringList memberTranslations(metaTreePtrT assembly)
{
    QStringList out;
    m3dMembersC members(assembly, false);
    for (int i = 0; i < members.count(); ++i) {
        double m[16];
        m3dMemberC member = members.at(i);
        EXPECT_TRUE(member.getMatrix(m));
        out.append(QStringLiteral("%1 %2 %3").arg(m[12]).arg(m[13]).arg(m[14]));
    }
    return out;
}

} // namespace asstest
