#include "TavoCore/qt/XMLTagC.h"

#include "TavoCore/qt/XMLFileC.h"

namespace {
// Below this many attributes a linear scan beats maintaining a hash.
constexpr int kAttributeIndexThreshold = 16;

int decimalOrZero(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}
} // namespace

// ---------------------------------------------------------------- XMLAttributeC

XMLAttributeC::XMLAttributeC() = default;

XMLAttributeC::XMLAttributeC(const QString &name, const QString &value, XMLTagC *owner)
    : m_valid(true), m_name(name), m_value(value), m_owner(owner)
{
}

XMLAttributeC::~XMLAttributeC() = default;

void XMLAttributeC::setValue(const QString &value)
{
    if (m_valid)
        m_value = value;
}

int XMLAttributeC::valueAsInt() const
{
    return decimalOrZero(m_value);
}

void XMLAttributeC::remove()
{
    if (m_valid && m_owner)
        m_owner->deleteAttribute(this);
}

XMLAttributeC *XMLAttributeC::nullAttribute()
{
    static XMLAttributeC s_null;
    return &s_null;
}

XMLTraversalI::~XMLTraversalI() = default;

// ---------------------------------------------------------------------- XMLTagC

XMLTagC::XMLTagC() = default;

XMLTagC::XMLTagC(const QString &name, XMLFileC *document, XMLTagC *parent)
    : m_valid(true), m_name(name), m_document(document), m_parent(parent)
{
}

XMLTagC::~XMLTagC()
{
    deleteAllTags();
    deleteAllAttributes();
}

XMLTagC *XMLTagC::nullTag()
{
    static XMLTagC s_null;
    return &s_null;
}

void XMLTagC::setValue(const QString &value)
{
    if (m_valid)
        m_text = value;
}

int XMLTagC::valueAsInt() const
{
    return decimalOrZero(m_text);
}

XMLTagC *XMLTagC::insertTag(const QString &name)
{
    if (!m_valid)
        return this;
    auto *tag = new XMLTagC(name, m_document, this);
    m_children.append(tag);
    return tag;
}

XMLTagC *XMLTagC::getTag(const QString &name)
{
    for (XMLTagC *child : std::as_const(m_children)) {
        if (child->m_name == name)
            return child;
    }
    if (m_valid && m_document && m_document->autoInsert())
        return insertTag(name);
    return nullTag();
}

XMLTagC *XMLTagC::tagAt(int index) const
{
    if (index < 0 || index >= m_children.size())
        return nullTag();
    return m_children.at(index);
}

XMLTagC *XMLTagC::startTagIteration(const QString &nameFilter)
{
    if (!m_valid)
        return nullptr;
    m_childFilter = nameFilter;
    m_childCursor = 0;
    return iterateTags();
}

XMLTagC *XMLTagC::iterateTags()
{
    if (m_childCursor < 0)
        return nullptr;
    while (m_childCursor < m_children.size()) {
        XMLTagC *child = m_children.at(m_childCursor++);
        if (m_childFilter.isEmpty() || child->m_name == m_childFilter)
            return child;
    }
    m_childCursor = -1;
    return nullptr;
}

void XMLTagC::deleteTagAt(int index)
{
    if (index < 0 || index >= m_children.size())
        return;
    XMLTagC *child = m_children.takeAt(index);
    // Keep a running iteration on the same next child.
    if (m_childCursor > index)
        --m_childCursor;
    delete child;
}

void XMLTagC::deleteTag(XMLTagC *tag)
{
    deleteTagAt(int(m_children.indexOf(tag)));
}

void XMLTagC::deleteAllTags()
{
    // Detach first: a child's destructor must not see a half-emptied list.
    const QList<XMLTagC *> children = std::exchange(m_children, {});
    if (m_childCursor > 0)
        m_childCursor = 0;
    qDeleteAll(children);
}

void XMLTagC::remove()
{
    if (m_valid && m_parent)
        m_parent->deleteTag(this);
}

XMLAttributeC *XMLTagC::findAttribute(const QString &name) const
{
    if (m_attributeIndex)
        return m_attributeIndex->value(name, nullptr);
    for (XMLAttributeC *attribute : m_attributes) {
        if (attribute->m_name == name)
            return attribute;
    }
    return nullptr;
}

XMLAttributeC *XMLTagC::insertAttribute(const QString &name, const QString &value)
{
    if (!m_valid || findAttribute(name))
        return XMLAttributeC::nullAttribute();
    auto *attribute = new XMLAttributeC(name, value, this);
    m_attributes.append(attribute);
    if (m_attributeIndex) {
        m_attributeIndex->insert(name, attribute);
    } else if (m_attributes.size() > kAttributeIndexThreshold) {
        m_attributeIndex = std::make_unique<QHash<QString, XMLAttributeC *>>();
        m_attributeIndex->reserve(m_attributes.size() * 2);
        for (XMLAttributeC *a : std::as_const(m_attributes))
            m_attributeIndex->insert(a->m_name, a);
    }
    return attribute;
}

XMLAttributeC *XMLTagC::getAttribute(const QString &name)
{
    if (XMLAttributeC *attribute = findAttribute(name))
        return attribute;
    if (m_valid && m_document && m_document->autoInsert())
        return insertAttribute(name, QString());
    return XMLAttributeC::nullAttribute();
}

XMLAttributeC *XMLTagC::startAttributeIteration()
{
    if (!m_valid)
        return nullptr;
    m_attributeCursor = 0;
    return iterateAttributes();
}

XMLAttributeC *XMLTagC::iterateAttributes()
{
    if (m_attributeCursor < 0)
        return nullptr;
    if (m_attributeCursor < m_attributes.size())
        return m_attributes.at(m_attributeCursor++);
    m_attributeCursor = -1;
    return nullptr;
}

void XMLTagC::takeAttributeAt(int index)
{
    XMLAttributeC *attribute = m_attributes.takeAt(index);
    if (m_attributeIndex)
        m_attributeIndex->remove(attribute->m_name);
    if (m_attributeCursor > index)
        --m_attributeCursor;
    delete attribute;
}

void XMLTagC::deleteAttributeAt(int index)
{
    if (index >= 0 && index < m_attributes.size())
        takeAttributeAt(index);
}

void XMLTagC::deleteAttribute(XMLAttributeC *attribute)
{
    deleteAttributeAt(int(m_attributes.indexOf(attribute)));
}

void XMLTagC::deleteAllAttributes()
{
    const QList<XMLAttributeC *> attributes = std::exchange(m_attributes, {});
    m_attributeIndex.reset();
    if (m_attributeCursor > 0)
        m_attributeCursor = 0;
    qDeleteAll(attributes);
}

bool XMLTagC::toString(QString &out)
{
    if (!m_document)
        return false;
    return m_document->tagToString(out, this, true);
}

void XMLTagC::copyFrom(const XMLTagC *source)
{
    setValue(source->m_text);
    for (const XMLAttributeC *attribute : source->m_attributes)
        insertAttribute(attribute->m_name, attribute->m_value);
    for (const XMLTagC *child : source->m_children)
        insertTag(child->m_name)->copyFrom(child);
}

XMLTagC *XMLTagC::insertTagFromString(const QString &text)
{
    XMLFileC temporary;
    // Whatever was read up to an error is still copied.
    temporary.readFromString(text);
    const XMLTagC *source = temporary.data()->tagAt(0);
    XMLTagC *tag = insertTag(source->m_name);
    tag->copyFrom(source);
    return tag;
}

void XMLTagC::accept(XMLTraversalI *visitor)
{
    if (!visitor || !visitor->enterTag(this))
        return;
    // By index: a visitor may append to the lists it walks.
    for (int i = 0; i < m_attributes.size(); ++i)
        visitor->visitAttribute(m_attributes.at(i));
    for (int i = 0; i < m_children.size(); ++i)
        m_children.at(i)->accept(visitor);
    visitor->leaveTag(this);
}
