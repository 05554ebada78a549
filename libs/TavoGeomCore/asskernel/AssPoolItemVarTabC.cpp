#include "TavoGeomCore/asskernel/AssPoolItemVarTabC.h"

#include "TavoGeomCore/asskernel/AssPoolItemC.h"
#include "TavoGeomCore/generic2d/Expr.h"
#include "TavoGeomCore/tavotab/TavoTab.h"

namespace {

// Table entries at or below this mark are empty.
constexpr double emptyEntry = -1e30;

double tableNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value > emptyEntry ? value : 0.0;
}

} // namespace

AssPoolItemVarTabBaseC::~AssPoolItemVarTabBaseC() = default;

void AssPoolItemVarTabBaseC::detachPoolItem()
{
    m_poolItem = nullptr;
}

AssPoolItemVarTabC::AssPoolItemVarTabC(AssPoolItemC *poolItem) : AssPoolItemVarTabBaseC(poolItem) {}

AssPoolItemVarTabC::~AssPoolItemVarTabC()
{
    for (int i = 1; i <= count(); ++i)
        if (auto *variable = dynamic_cast<AssPoolItemVariableC *>(variableAt(i)))
            variable->forgetTable();
}

void AssPoolItemVarTabC::raiseGeneration()
{
    ++m_generation;
    refreshVariables();
}

void AssPoolItemVarTabC::refreshVariables()
{
    // Receivers told of a change may add variables: walk a copy. No handle
    // is taken, as releasing it would delete a variable nobody names.
    QList<VariableI *> current;
    current.reserve(count());
    for (int i = 1; i <= count(); ++i)
        current.append(variableAt(i));
    for (VariableI *variable : std::as_const(current))
        if (containsVariable(variable))
            if (auto *own = dynamic_cast<AssPoolItemVariableC *>(variable))
                own->refresh();
}

VariableI *AssPoolItemVarTabC::getVariable(const QString &name, bool flag)
{
    if (VariableI *existing = VarTab::getVariable(name, flag))
        return existing;
    auto *variable = new AssPoolItemVariableC(name, this);
    appendVariable(variable);
    return variable;
}

VariableI *AssPoolItemVarTabC::getOrCreateVariable(const QString &name, const QString &)
{
    return getVariable(name, false);
}

AssPoolItemVariableC::AssPoolItemVariableC(const QString &name, AssPoolItemVarTabC *table)
    : Variable(name, QString()), m_table(table)
{
}

AssPoolItemVariableC::~AssPoolItemVariableC() = default;

void AssPoolItemVariableC::refresh()
{
    // Without table the last value stays.
    if (!m_table || m_generationRead == m_table->generation())
        return;
    const AssPoolItemC *item = m_table->poolItem();
    const PRefPtr<TavoTab> table = item ? item->table() : PRefPtr<TavoTab>();
    const bool wasValid = m_valid;
    const double oldNumber = m_number;
    const QString oldText = m_text;
    const bool wasNumeric = m_numeric;
    if (!table || (item->usedMark() && table->GetCurrentLine() < 0)) {
        // Read again on the next use.
        m_valid = false;
    } else {
        const int index = table->variables().FindByName(name());
        const int line = table->GetCurrentLine();
        if (index >= 0 && line >= 0) {
            m_numeric = table->variables().at(index)->IsNumeric();
            if (m_numeric)
                m_number = tableNumber(table->GetValue(index, line));
            else
                m_text = table->GetValue(index, line);
            m_valid = true;
        }
        m_generationRead = m_table->generation();
    }
    if (m_valid != wasValid || m_numeric != wasNumeric || m_number != oldNumber || m_text != oldText) {
        NotificationEventInvalidated changed(this);
        notify(&changed);
    }
}

QVariant AssPoolItemVariableC::value()
{
    refresh();
    if (!m_valid)
        return QVariant(0);
    return m_numeric ? QVariant(m_number) : QVariant(m_text);
}

bool AssPoolItemVariableC::isRealVar() const
{
    refreshConst();
    return m_numeric;
}

bool AssPoolItemVariableC::isTextVar() const
{
    refreshConst();
    return !m_numeric;
}
