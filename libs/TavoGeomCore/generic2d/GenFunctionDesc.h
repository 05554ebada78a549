#pragma once
// Built-in functions of the formula language. Every function is described by
// a GenFunctionDescC: its upper-case name, the QVariant type code of its
// result and of each argument (QMetaType::Double or QMetaType::QString), and
// the computation on evaluated arguments. One process-wide table, built on
// first use, maps names to descriptors; lookups ignore case.
//
// The scanner tells text functions from numeric ones by the result type; the
// parser accepts a call only with the declared number of arguments and texts
// exactly where texts are declared. The calling nodes do not convert their
// arguments, so every evaluate() converts what it reads itself.

#include "TavoCore/qt/reference.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <initializer_list>

class GenFunctionDescC : public ReferencableObject
{
public:
    enum : int { NumberType = QMetaType::Double, TextType = QMetaType::QString };

    // Without types: a subclass declares them with setTypes().
    explicit GenFunctionDescC(const QString &name);
    GenFunctionDescC(const QString &name, int resultType, std::initializer_list<int> argumentTypes);
    ~GenFunctionDescC() override;

    const QString &name() const { return m_name; }
    int resultType() const { return m_resultType; }
    const QList<int> &argumentTypes() const { return m_argumentTypes; }
    int argumentCount() const { return int(m_argumentTypes.size()); }

    // The result of the function for the evaluated arguments, one per
    // declared type. A missing argument reads as an invalid value.
    virtual QVariant evaluate(const QVariantList &arguments) const = 0;

protected:
    void setTypes(int resultType, std::initializer_list<int> argumentTypes);
    // The i-th argument, or an invalid value when there are fewer; and the
    // same converted as every function reads its arguments (a number that
    // does not convert reads as 0, an int is truncated toward zero).
    static const QVariant &argument(const QVariantList &arguments, int i);
    static double numberArgument(const QVariantList &arguments, int i);
    static int integerArgument(const QVariantList &arguments, int i);
    static QString textArgument(const QVariantList &arguments, int i);

private:
    Q_DISABLE_COPY(GenFunctionDescC)

    QString m_name;
    int m_resultType = 0;
    QList<int> m_argumentTypes;
};

// A numeric function of one number. The unary function node evaluates
// through apply() directly.
class UnFunction : public GenFunctionDescC
{
public:
    typedef double (*Callback)(double);

    UnFunction(const QString &name, Callback callback);

    double apply(double x) const { return m_callback(x); }
    // The first argument as a number (0 when it is none), through apply().
    QVariant evaluate(const QVariantList &arguments) const override;

private:
    Callback m_callback;
};

// Declares a function class with its constructor, which names it and sets
// its types, and its evaluate().
#define GEN_FUNCTION_CLASS(Class)                                                                                      \
    class Class : public GenFunctionDescC                                                                              \
    {                                                                                                                  \
    public:                                                                                                            \
        Class();                                                                                                       \
        QVariant evaluate(const QVariantList &arguments) const override;                                               \
    };

// Enters the descriptor under its upper-case name; an entry of the same name
// is replaced. The table keeps a reference until the process shuts down.
void registerFunction(GenFunctionDescC *descriptor);
// The descriptor of that name in any case, or null. No reference is added:
// whoever keeps the pointer takes its own.
GenFunctionDescC *findFunction(const QString &name);
// The same, but only numeric functions of one number. Looking up "kfix"
// warns the user that the function is no longer supported.
UnFunction *findUnaryFunction(const QString &name);

// The calling thread's pending fixed flag of the next recomputed shape
// (-1: none). Stores x when it is exactly -1, 0 or 1 and returns the value
// before; shapes call kfix(-1) to take the pending flag and reset it.
double kfix(double x);
