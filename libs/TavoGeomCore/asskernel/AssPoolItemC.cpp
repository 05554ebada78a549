#include "TavoGeomCore/asskernel/AssPoolItemC.h"

#include "TavoGeomCore/meshlib/FEMeshPartC.h"

#include "TavoGeomCore/asskernel/AssItemC.h"
#include "TavoGeomCore/asskernel/AssPoolItemVarTabC.h"
#include "TavoGeomCore/kernel/Part.h"

#include <atomic>

AssPoolItemC::AssPoolItemC(AssItemC *definition, AssPoolItemC *parent, AssMainC *main)
    : m_definition(definition), m_parent(parent), m_main(main), m_id(nextPoolItemId())
{
}

AssPoolItemC::~AssPoolItemC()
{
    setVarTable(nullptr);
}

AssPoolItemVarTabBaseC *AssPoolItemC::getVarTable() const
{
    return m_varTable.data();
}

void AssPoolItemC::setVarTable(AssPoolItemVarTabBaseC *table)
{
    if (m_varTable) {
        // Variables still named by formulas elsewhere outlive the table's
        // tie to this item.
        m_varTable->clear();
        m_varTable->detachPoolItem();
    }
    m_varTable = table;
}

FEMeshPartC *AssPoolItemC::meshPart() const
{
    if (Part *part = getPart())
        return part->getMeshPart();
    return m_meshPart.get();
}

void AssPoolItemC::setMeshPart(std::unique_ptr<FEMeshPartC> mesh)
{
    m_meshPart = std::move(mesh);
}

int AssPoolItemC::nextPoolItemId()
{
    static std::atomic<int> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

QString AssPoolItemC::viewListEntry(int index) const
{
    return index >= 0 && index < m_previews.size() ? m_previews.at(index).viewName : QString();
}

QString AssPoolItemC::getNB(bool, bool, const QString &) const
{
    return QString();
}

QString AssPoolItemC::getLINA(bool, bool, const QString &) const
{
    return QString();
}

QString AssPoolItemC::getNN(bool translate, const QString &language) const
{
    return m_table ? m_table->GetNN(translate, language) : QString();
}

QString AssPoolItemC::getNT(bool translate, const QString &language) const
{
    return m_table ? m_table->GetNT(translate, language) : QString();
}

QString AssPoolItemC::getIdentity() const
{
    QList<AssIdentityVarS> given;
    return buildIdentity(given);
}

namespace {

bool hasVariable(const QList<AssIdentityVarS> &list, const QString &name)
{
    for (const AssIdentityVarS &v : list)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void appendMissing(QList<AssIdentityVarS> &list, const QString &name, const QString &value)
{
    if (!hasVariable(list, name))
        list.append({name, value});
}

// Values may hold the quote characters; a backslash keeps them apart.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'"' || c == u'\\' || c == u'{' || c == u'}')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

QString AssPoolItemC::buildIdentity(QList<AssIdentityVarS> &given) const
{
    if (!m_modiVariant.isEmpty())
        appendMissing(given, QStringLiteral("M"), m_modiVariant);
    appendMissing(given, QStringLiteral("VTYP"), QStringLiteral("3D"));
    appendMissing(given, QStringLiteral("NB"), getNB(true, true, QString()));
    appendMissing(given, QStringLiteral("LINA"), getLINA(true, true, QString()));
    appendMissing(given, QStringLiteral("NN"), getNN(true, QString()));

    // The set text: the path in braces, the (here empty) key part with its
    // length field, then the name=value pairs.
    QString text = u'{' + (m_definition ? m_definition->projectPath().native() : QString())
            + QStringLiteral("},002   ");
    for (int i = 0; i < given.size(); ++i) {
        if (i)
            text += u',';
        text += u'{' + given.at(i).name + u'=' + escaped(given.at(i).value) + u'}';
    }
    return text;
}
