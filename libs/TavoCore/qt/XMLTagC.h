#pragma once
// Elements and attributes of the library's own XML documents (see XMLFileC).
//
// Lookups never hand out null pointers where they find nothing: they return the
// shared null tag or null attribute, which are invalid and read-only, so a
// caller can always chain calls and ask isValid() at the end. Only the
// iteration functions return real null pointers, to end a loop.

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class XMLFileC;
class XMLTagC;

class XMLAttributeC
{
public:
    ~XMLAttributeC();

    bool isValid() const { return m_valid; }
    QString name() const { return m_name; }
    QString value() const { return m_value; }
    // Ignored on the null attribute.
    void setValue(const QString &value);
    // The value as a decimal integer, 0 when it is not one.
    int valueAsInt() const;
    XMLTagC *owner() const { return m_owner; }
    // Asks the owning tag to delete this attribute; the object is gone afterwards.
    void remove();

    static XMLAttributeC *nullAttribute();

private:
    friend class XMLTagC;
    XMLAttributeC();
    XMLAttributeC(const QString &name, const QString &value, XMLTagC *owner);
    Q_DISABLE_COPY(XMLAttributeC)

    bool m_valid = false;
    QString m_name;
    QString m_value;
    XMLTagC *m_owner = nullptr;
};

// Visitor of a tag tree; enterTag returning false skips the tag's attributes,
// children and leaveTag.
class XMLTraversalI
{
public:
    virtual ~XMLTraversalI();
    virtual bool enterTag(XMLTagC *tag) = 0;
    virtual void leaveTag(XMLTagC *tag) = 0;
    virtual void visitAttribute(XMLAttributeC *attribute) = 0;
};

class XMLTagC
{
public:
    ~XMLTagC();

    bool isValid() const { return m_valid; }
    QString name() const { return m_name; }
    QString value() const { return m_text; }
    // Ignored on the null tag.
    void setValue(const QString &value);
    int valueAsInt() const;
    XMLFileC *document() const { return m_document; }
    XMLTagC *parent() const { return m_parent; }

    // Children.
    XMLTagC *insertTag(const QString &name);
    // First child of that name; created when the document inserts automatically,
    // else the null tag.
    XMLTagC *getTag(const QString &name);
    XMLTagC *tagAt(int index) const;
    int tagCount() const { return int(m_children.size()); }
    // Iteration over the children whose name equals the filter (all when it is
    // empty); a null pointer ends it.
    XMLTagC *startTagIteration(const QString &nameFilter = QString());
    XMLTagC *iterateTags();
    void deleteTagAt(int index);
    void deleteTag(XMLTagC *tag);
    void deleteAllTags();
    // Asks the parent to delete this tag; nothing for the root and the null tag.
    void remove();

    // Attributes.
    // A name the tag already has gives the null attribute and changes nothing.
    XMLAttributeC *insertAttribute(const QString &name, const QString &value);
    XMLAttributeC *getAttribute(const QString &name);
    int attributeCount() const { return int(m_attributes.size()); }
    XMLAttributeC *startAttributeIteration();
    XMLAttributeC *iterateAttributes();
    void deleteAttributeAt(int index);
    void deleteAttribute(XMLAttributeC *attribute);
    void deleteAllAttributes();

    // The tag and its subtree as compact text with an XML header; false when
    // the tag belongs to no document.
    bool toString(QString &out);
    // Reads text (with its own header) into a temporary document and copies its
    // first top-level tag into a new child of this tag.
    XMLTagC *insertTagFromString(const QString &text);
    void accept(XMLTraversalI *visitor);

    static XMLTagC *nullTag();

private:
    friend class XMLFileC;
    friend class XMLFileCPrivate;
    friend class XMLAttributeC;
    XMLTagC();
    XMLTagC(const QString &name, XMLFileC *document, XMLTagC *parent);
    Q_DISABLE_COPY(XMLTagC)

    XMLAttributeC *findAttribute(const QString &name) const;
    void takeAttributeAt(int index);
    void copyFrom(const XMLTagC *source);

    bool m_valid = false;
    QString m_name;
    QString m_text;
    QList<XMLAttributeC *> m_attributes;
    int m_attributeCursor = -1;
    QList<XMLTagC *> m_children;
    int m_childCursor = -1;
    QString m_childFilter;
    XMLFileC *m_document = nullptr;
    XMLTagC *m_parent = nullptr;
    // Name index of the attributes, kept only for tags with many of them so that
    // reading a tag stays linear in its attribute count.
    std::unique_ptr<QHash<QString, XMLAttributeC *>> m_attributeIndex;
};
