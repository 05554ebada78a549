#include "TavoGeomCore/asskernel/AssRefItemNativeC.h"

#include "TavoGeomCore/asskernel/AssItemNativeC.h"
#include "TavoGeomCore/asskernel/AssMainC.h"
#include "TavoGeomCore/asskernel/AssPoolC.h"
#include "TavoGeomCore/asskernel/AssPoolItemNativeC.h"
#include "TavoGeomCore/asskernel/AssPoolItemVarTabC.h"
#include "TavoGeomCore/generic2d/FParser.h"


AssRefItemNativeC::AssRefItemNativeC(AssItemNativeC *definition, AssRefItemC *parent, AssMainC *main,
                                     AssRuleC *rule, AssRefConnectionPointC *attachPoint)
    : AssRefItemBaseAssemblyC(definition, rule, attachPoint, parent, main)
{
    AssPoolC *pool = main ? main->pool() : nullptr;
    AssPoolItemC *item = pool ? pool->findShared(this, parent) : nullptr;
    if (!item) {
        item = new AssPoolItemNativeC(definition, parent ? parent->poolItem() : nullptr, main);
        if (pool)
            pool->addItem(item);
    }
    attachPoolItem(item);
}

AssRefItemNativeC::~AssRefItemNativeC() = default;

AssItemNativeC *AssRefItemNativeC::nativeDefinition() const
{
    return static_cast<AssItemNativeC *>(definition());
}

AssPoolItemNativeC *AssRefItemNativeC::nativePoolItem() const
{
    return static_cast<AssPoolItemNativeC *>(poolItem());
}

namespace {

// The frame of origin formulas: origin O, X axis A and Y axis B made
// orthonormal around A; the identity when the axes are degenerate (a zero
// axis, or two parallel ones).
matrixC4x4 originFrame(const double (&v)[9])
{
    const vectorC3d a = vectorC3d(v[3], v[4], v[5]).normalized();
    const vectorC3d b = vectorC3d(v[6], v[7], v[8]).normalized();
    const vectorC3d c = a.cross(b);
    const vectorC3d axes[3] = {a.normalized(), c.cross(a).normalized(), c.normalized()};
    matrixC4x4 frame;
    for (const vectorC3d &axis : axes)
        if (!(axis.length() >= 0.999))
            return frame;
    double *m = frame.data();
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            m[row * 4 + col] = axes[col][row];
    m[3] = v[0];
    m[7] = v[1];
    m[11] = v[2];
    return frame;
}

// The reference's own frame, its formulas read in the level it is placed in.
matrixC4x4 ownOriginFrame(const AssRefItemC &reference)
{
    const QStringList &texts = reference.definition()->originFormulas();
    double v[9];
    for (int i = 0; i < 9; ++i)
        v[i] = reference.evaluateInParentScope(texts.value(i)).getValue();
    return originFrame(v);
}

// The frame of an enclosing reference, its formulas read in the variables
// of its own parent. A formula that does not parse counts as 0 here too: an
// undefined coordinate would spoil the whole placement.
matrixC4x4 enclosingOriginFrame(const AssRefItemC &reference)
{
    const QStringList &texts = reference.definition()->originFormulas();
    VarTabI *scope = reference.parent() ? reference.parent()->getVarTable() : nullptr;
    double v[9];
    for (int i = 0; i < 9; ++i) {
        const Expr formula = parseFormulaInScope(scope, texts.value(i));
        v[i] = formula.isValid() ? formula.getValue() : 0.0;
    }
    return originFrame(v);
}

bool placedByOriginFormulas(const AssRefItemC *reference)
{
    return reference && reference->definition() && reference->definition()->originFormulaFlag();
}

} // namespace

bool AssRefItemNativeC::computePlacements(const matrixC4x4 &parentMatrix, bool &placed)
{
    placed = false;
    // Placing at connection points needs the sketches of the kernel part
    // that define them; the parts here define none, so a rule never finds
    // its points and the reference stays unplaced.
    if (rule())
        return false;
    if (placedByOriginFormulas(this)) {
        // Each enclosing definition placed by formulas adds its own frame.
        matrixC4x4 m = ownOriginFrame(*this);
        for (const AssRefItemC *up = parent(); placedByOriginFormulas(up); up = up->parent())
            m = m * enclosingOriginFrame(*up);
        setPlacementCount(1);
        setPlacement(m, 0);
        placed = true;
        return true;
    }
    setPlacementCount(1);
    setPlacement(parentMatrix, 0);
    placed = true;
    return true;
}

void AssRefItemNativeC::updatePreviews()
{
    AssPoolItemNativeC *pool = nativePoolItem();
    const AssItemNativeC *item = nativeDefinition();
    if (!pool || !item)
        return;
    const AssVariantRecordS *variant = pool->variant();
    const bool useVariant = variant && !variant->bitmapFiles.isEmpty();
    QList<AssPreviewEntryS> &previews = pool->previews();
    previews.clear();
    previews.reserve(item->viewNames().size());
    for (int i = 0; i < item->viewNames().size(); ++i) {
        const PStringList &bitmaps = useVariant ? variant->bitmapFiles : item->bitmapFiles();
        const QString bitmap = i < bitmaps.size() ? expandVariables(bitmaps.at(i)) : QString();
        const QString &view = item->viewNames().at(i);
        previews.append({view, view, bitmap, QString()});
    }
}

QString AssRefItemNativeC::tableVariableName(const QString &name) const
{
    const AssItemNativeC *item = nativeDefinition();
    return item ? item->tableNameOf(name) : QString();
}

const AssVarRecordS *AssRefItemNativeC::findVariableByTableName(const QString &name) const
{
    const AssItemNativeC *item = nativeDefinition();
    return item ? item->findVariableByTableName(name) : nullptr;
}

QString AssRefItemNativeC::uniqueCadName(const QString &name) const
{
    const AssItemNativeC *item = nativeDefinition();
    return item ? item->uniqueVariableName(name) : name;
}

const AssVarRecordListT &AssRefItemNativeC::variableRecords() const
{
    return nativeDefinition()->varDescs();
}

AssVarRecordListT &AssRefItemNativeC::currentValues()
{
    return nativePoolItem()->currentValues();
}

const AssVarRecordListT &AssRefItemNativeC::poolVariables() const
{
    return nativePoolItem()->currentValues();
}

void AssRefItemNativeC::copyPoolVariables(AssVarRecordListT &out)
{
    nativePoolItem()->getVariables(out);
}

const PStringList &AssRefItemNativeC::wantFiles() const
{
    return nativePoolItem()->getWantFiles();
}
