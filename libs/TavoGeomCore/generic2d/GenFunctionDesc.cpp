#include "TavoGeomCore/generic2d/GenFunctionDesc.h"

#include "TavoGeomCore/generic2d/GenFunctionText.h"
#include "TavoGeomCore/generic2d/GenFunctionThread.h"

#include "TavoCore/mzcom/mzComAtomic.h"
#include "TavoCore/mzcom/mzComVariant.h"
#include "TavoCore/qt/PMessage.h"
#include "TavoCore/qt/PSpinLock.h"
#include "TavoCore/translate/ptranslate.h"

#include <QHash>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Descriptors

GenFunctionDescC::GenFunctionDescC(const QString &name)
    : m_name(name.toUpper())
{
}

GenFunctionDescC::GenFunctionDescC(const QString &name, int resultType, std::initializer_list<int> argumentTypes)
    : m_name(name.toUpper())
{
    setTypes(resultType, argumentTypes);
}

GenFunctionDescC::~GenFunctionDescC() = default;

void GenFunctionDescC::setTypes(int resultType, std::initializer_list<int> argumentTypes)
{
    m_resultType = resultType;
    for (int type : argumentTypes)
        m_argumentTypes.append(type);
}

const QVariant &GenFunctionDescC::argument(const QVariantList &arguments, int i)
{
    static const QVariant none;
    return i >= 0 && i < arguments.size() ? arguments.at(i) : none;
}

double GenFunctionDescC::numberArgument(const QVariantList &arguments, int i)
{
    return mzComVariantToDouble(argument(arguments, i));
}

int GenFunctionDescC::integerArgument(const QVariantList &arguments, int i)
{
    return mzComVariantToInt(argument(arguments, i));
}

QString GenFunctionDescC::textArgument(const QVariantList &arguments, int i)
{
    return mzComVariantToString(argument(arguments, i));
}

UnFunction::UnFunction(const QString &name, Callback callback)
    : GenFunctionDescC(name, NumberType, {NumberType})
    , m_callback(callback)
{
    Q_ASSERT(callback);
}

QVariant UnFunction::evaluate(const QVariantList &arguments) const
{
    return apply(numberArgument(arguments, 0));
}

// ---------------------------------------------------------------------------
// The numeric functions; angles in degrees.

namespace {

constexpr double Pi = 3.141592653589793;

// The division by 180 comes first, then the product with pi, and back the
// other way round, so results agree to the last bit with stored drawings.
double toRadians(double degrees)
{
    return degrees / 180.0 * Pi;
}

double toDegrees(double radians)
{
    return radians / Pi * 180.0;
}

double clampUnit(double x)
{
    return std::min(1.0, std::max(-1.0, x));
}

double fnSin(double x)
{
    return std::sin(toRadians(x));
}

double fnCos(double x)
{
    return std::cos(toRadians(x));
}

// Near a pole the quotient is replaced by +-1e100, signed as the quotient
// would be, instead of dividing by almost nothing.
double fnTan(double x)
{
    const double r = toRadians(x);
    const double s = std::sin(r);
    const double c = std::cos(r);
    if (std::fabs(c) < 0.0001)
        return s < 0 ? -1e100 : 1e100;
    return s / c;
}

double fnCot(double x)
{
    const double r = toRadians(x);
    const double s = std::sin(r);
    const double c = std::cos(r);
    if (std::fabs(s) < 0.0001)
        return c < 0 ? -1e100 : 1e100;
    return c / s;
}

double fnAsin(double x)
{
    return toDegrees(std::asin(clampUnit(x)));
}

double fnAcos(double x)
{
    return toDegrees(std::acos(clampUnit(x)));
}

double fnAtan(double x)
{
    return toDegrees(std::atan(x));
}

double fnCut(double x)
{
    return std::floor(x);
}

double fnRnd(double x)
{
    return std::floor(x + 0.5);
}

double fnAbs(double x)
{
    return std::fabs(x);
}

double fnSqrt(double x)
{
    return std::sqrt(std::fabs(x));
}

double fnSgn(double x)
{
    return x < 0 ? -1.0 : 1.0;
}

thread_local int t_kfix = -1;

// ---------------------------------------------------------------------------
// The table

class GenFunctionTable
{
public:
    GenFunctionTable()
    {
        const struct {
            const char *name;
            UnFunction::Callback callback;
        } unary[] = {
            {"kfix", &kfix},
            {"sin", &fnSin},
            {"cos", &fnCos},
            {"tan", &fnTan},
            {"cot", &fnCot},
            {"asin", &fnAsin},
            {"acos", &fnAcos},
            {"atan", &fnAtan},
            {"cut", &fnCut},
            {"rnd", &fnRnd},
            {"abs", &fnAbs},
            {"sqrt", &fnSqrt},
            {"sgn", &fnSgn},
        };
        for (const auto &f : unary)
            insert(new UnFunction(QString::fromLatin1(f.name), f.callback));

        insert(new gfStr);
        insert(new gfVal);
        insert(new gfLeft);
        insert(new gfRight);
        insert(new gfMid);
        insert(new gfContains);
        insert(new gfIndex);
        insert(new gfFormatStr);
        insert(new gfFormatDbl);
        insert(new gfLCase);
        insert(new gfUCase);
        insert(new gfToken);
        insert(new gfQToken);
        insert(new gfNToken);
        insert(new gfNQToken);
        insert(new gfGetThreadVal);
        insert(new gfGetThreadText);
    }

    void insert(GenFunctionDescC *descriptor)
    {
        refHandle<GenFunctionDescC> held(descriptor);
        PWriteSpinLocker guard(&m_lock);
        m_functions.insert(descriptor->name(), held);
    }

    GenFunctionDescC *find(const QString &name)
    {
        const QString key = name.toUpper();
        PReadSpinLocker guard(&m_lock);
        const auto it = m_functions.constFind(key);
        return it == m_functions.constEnd() ? nullptr : it->data();
    }

private:
    PReadWriteSpinLock m_lock;
    QHash<QString, refHandle<GenFunctionDescC>> m_functions;
};

using GenFunctionTableInstance = mzComLazyInstanceT<GenFunctionTable, 0>;

} // namespace

double kfix(double x)
{
    const int before = t_kfix;
    if (x == 0.0 || x == 1.0 || x == -1.0)
        t_kfix = int(x);
    return before;
}

void registerFunction(GenFunctionDescC *descriptor)
{
    if (descriptor)
        GenFunctionTableInstance::instance()->insert(descriptor);
}

GenFunctionDescC *findFunction(const QString &name)
{
    return GenFunctionTableInstance::instance()->find(name);
}

UnFunction *findUnaryFunction(const QString &name)
{
    if (name.compare(QLatin1String("kfix"), Qt::CaseInsensitive) == 0)
        showError(translateText(QStringLiteral("WARNUNG: Funktion KFIX verwendet. Diese Funktion wird nicht mehr "
                                               "unterstützt!"),
            QStringLiteral("npordoscope")));
    return dynamic_cast<UnFunction *>(findFunction(name));
}
