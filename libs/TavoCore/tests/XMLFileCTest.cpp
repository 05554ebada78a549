#include "TavoCore/qt/XMLFileC.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kDataDir = QStringLiteral(NPO_TEST_DATA);

QString xmlText(const char *body)
{
    return QStringLiteral("<?xml version=\"1.0\"?>") + QString::fromUtf8(body);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Records the walk as text.
class RecordingVisitor : public XMLTraversalI
{
public:
    bool enterTag(XMLTagC *tag) override
    {
        trace += QLatin1Char('<') + tag->name();
        return tag->name() != QLatin1String("skip");
    }
    void leaveTag(XMLTagC *tag) override { trace += QLatin1Char('/') + tag->name(); }
    void visitAttribute(XMLAttributeC *a) override { trace += QLatin1Char('@') + a->name(); }
    QString trace;
};

} // namespace

TEST(XMLFileC, ReadsFileAndWritesItBack)
{
    XMLFileC doc;
    doc.setDocType(QStringLiteral("RADURIZIDAVI_V1"), true);
    ASSERT_TRUE(doc.read(kDataDir + QStringLiteral("/xml_layout.xml"))) << qPrintable(doc.errorText());
    EXPECT_EQ(doc.encoding(), QStringLiteral("UTF-8"));
    EXPECT_EQ(doc.header(), QStringLiteral("?xml version=\"1.0\" encoding=\"UTF-8\"?"));
    // The declaration keeps the blank before the type.
    EXPECT_EQ(doc.docType(), QStringLiteral(" RADURIZIDAVI_V1"));

    XMLTagC *layout = doc.data()->getTag(QStringLiteral("layout"));
    ASSERT_TRUE(layout->isValid());
    EXPECT_EQ(layout->getAttribute(QStringLiteral("version"))->valueAsInt(), 2);
    XMLTagC *pane = layout->getTag(QStringLiteral("pane"));
    EXPECT_EQ(pane->getAttribute(QStringLiteral("title"))->value(), QStringLiteral("Größe & Maße"));
    EXPECT_EQ(pane->tagAt(1)->value(), QStringLiteral("Menge <Stück>"));
    EXPECT_EQ(pane->tagAt(1)->getAttribute(QStringLiteral("align"))->value(), QStringLiteral("right"));
    // Leading blanks of a text are skipped, trailing ones kept.
    EXPECT_EQ(layout->getTag(QStringLiteral("note"))->value(), QStringLiteral("spaced text  "));

    QString written;
    ASSERT_TRUE(doc.writeToString(written));
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE  RADURIZIDAVI_V1>\n"
        "<layout name=\"main\" version=\"2\">\n"
        "  <pane id=\"p1\" title=\"Gr&#246;&#223;e &amp; Ma&#223;e\">\n"
        "    <column width=\"120\">Bezeichnung</column>\n"
        "    <column width=\"80\" align=\"right\">Menge &lt;St&#252;ck&gt;</column>\n"
        "    <empty/>\n"
        "  </pane>\n"
        "  <note quote='say &quot;hi&quot;'>spaced text  </note>\n"
        "</layout>\n");
    EXPECT_EQ(written.toStdString(), expected.toStdString());

    // Through a file and back: the same document again, UTF-8 with its mark.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xml"));
    ASSERT_TRUE(doc.write(path));
    const QByteArray bytes = fileBytes(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml"));
    XMLFileC again;
    ASSERT_TRUE(again.read(path)) << qPrintable(again.errorText());
    QString rewritten;
    again.writeToString(rewritten);
    // The stored type keeps the blank after the keyword, so every round trip
    // adds one blank to the declaration; readers only test that it contains
    // the type.
    QString expectedAgain = expected;
    expectedAgain.replace(QStringLiteral("<!DOCTYPE  "), QStringLiteral("<!DOCTYPE   "));
    EXPECT_EQ(rewritten.toStdString(), expectedAgain.toStdString());

    QString compact;
    again.writeToString(compact, true);
    SCOPED_TRACE(compact.toStdString());
    EXPECT_TRUE(compact.startsWith(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE   RADURIZIDAVI_V1><layout name=\"main\" "
        "version=\"2\"><pane")));
    EXPECT_TRUE(compact.endsWith(QStringLiteral("</pane><note quote='say &quot;hi&quot;'>spaced text  </note></layout>")));
}

TEST(XMLFileC, DeclaredEncodingRereadsTheInput)
{
    XMLFileC doc;
    ASSERT_TRUE(doc.read(kDataDir + QStringLiteral("/xml_latin1.xml"))) << qPrintable(doc.errorText());
    EXPECT_EQ(doc.encoding(), QStringLiteral("ISO-8859-1"));
    EXPECT_EQ(doc.data()->getTag(QStringLiteral("doc"))->getTag(QStringLiteral("name"))->value(),
              QStringLiteral("Müller ß"));

    // Written back in the same codec, without a byte-order mark.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("latin1.xml"));
    ASSERT_TRUE(doc.write(path));
    EXPECT_EQ(fileBytes(path), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                          "<doc>\n  <name>M&#252;ller &#223;</name>\n</doc>\n"));

    // A string has no bytes to decode again; the declared name is still taken.
    XMLFileC fromString;
    ASSERT_TRUE(fromString.readFromString(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?><a>ä</a>")));
    EXPECT_EQ(fromString.data()->getTag(QStringLiteral("a"))->value(), QStringLiteral("ä"));
    EXPECT_EQ(fromString.encoding(), QStringLiteral("UTF-16"));
}

TEST(XMLFileC, MalformedInputRecordsTheError)
{
    struct Case {
        const char *text;
        const char *error;
        int line;
    };
    const Case cases[] = {
        { "<a/>", "Missing <?xml header!", 1 },
        { "<?xml version=\"1.0\"><a/>", "Missing closing ? in header!", 1 },
        { "<?xml?>\n<a>\n</b>", "End token != start token!", 3 },
        { "<?xml?><a></>", "Empty token!", 1 },
        { "<?xml?>> <a/>", "Found '>' at begin of token!", 1 },
        { "<?xml?><<a/>", "Found illegal (<) character at begin of token!", 1 },
        { "<?xml?><a x='1'y='2'/>", "Missing white space before name in attributes!", 1 },
        { "<?xml?><a x=1/>", "Missing quotes in attributes!", 1 },
        { "<?xml?><a x='1' x='2'/>", "Duplicate attributes not allowed", 1 },
        { "<?xml?><a x=/>", "Error in attributes!", 1 },
        { "<?xml?><a ='1'/>", "Error in attributes!", 1 },
        { "<?xml?><a x='1/>", "Error in attributes!", 1 },
        { "<?xml?><a x/>", "Error in attributes!", 1 },
        { "<?xml?><1a x='1'/>", "Invalid tag name!", 1 },
        { "<?xml?><a 1x='1'/>", "Invalid name (1x) in attribute!", 1 },
        { "<?xml?><!DOCTYPE OTHER><a/>", "Wrong DOCTYPE expected: RADURIZIDAVI_V1 got: OCTYPE OTHER", 1 },
    };
    for (const Case &c : cases) {
        XMLFileC doc;
        doc.setDocType(QStringLiteral("RADURIZIDAVI_V1"), true);
        EXPECT_FALSE(doc.readFromString(QString::fromUtf8(c.text))) << c.text;
        EXPECT_TRUE(doc.hasError()) << c.text;
        EXPECT_EQ(doc.errorText(), QString::fromUtf8(c.error)) << c.text;
        EXPECT_EQ(doc.errorLineNr(), c.line) << c.text;
    }
}

TEST(XMLFileC, LenientInputIsAccepted)
{
    XMLFileC doc;
    // Truncated inside open elements, a tag name breaking the rule without
    // attributes, a name spread over a line break, self-closing forms.
    ASSERT_TRUE(doc.readFromString(xmlText("<r><1bad/><e\nk='v' /><f/><g a=\"1\"/><open><deeper>text")))
        << qPrintable(doc.errorText());
    XMLTagC *r = doc.data()->getTag(QStringLiteral("r"));
    EXPECT_EQ(r->tagCount(), 5);
    EXPECT_EQ(r->tagAt(0)->name(), QStringLiteral("1bad"));
    EXPECT_EQ(r->tagAt(1)->name(), QStringLiteral("e"));
    EXPECT_EQ(r->tagAt(1)->getAttribute(QStringLiteral("k"))->value(), QStringLiteral("v"));
    EXPECT_EQ(r->getTag(QStringLiteral("open"))->getTag(QStringLiteral("deeper"))->value(), QStringLiteral("text"));

    // Only the last text run of a tag stays; text outside tags goes to the root.
    ASSERT_TRUE(doc.readFromString(xmlText("top<a>first<b/>second</a>")));
    EXPECT_EQ(doc.data()->value(), QStringLiteral("top"));
    EXPECT_EQ(doc.data()->getTag(QStringLiteral("a"))->value(), QStringLiteral("second"));
    EXPECT_EQ(doc.data()->getTag(QStringLiteral("a"))->tagCount(), 1);

    // A header and comments alone make an empty document.
    ASSERT_TRUE(doc.readFromString(xmlText("<!-- one --><!-- two - -->")));
    EXPECT_EQ(doc.data()->tagCount(), 0);
    // Three dashes before '>' do not close a comment.
    ASSERT_TRUE(doc.readFromString(xmlText("<!-- a ---><b/> --><c/>")));
    EXPECT_EQ(doc.data()->tagCount(), 1);
    EXPECT_EQ(doc.data()->tagAt(0)->name(), QStringLiteral("c"));

    // Several top-level elements.
    ASSERT_TRUE(doc.readFromString(xmlText("<a/><b/>")));
    EXPECT_EQ(doc.data()->tagCount(), 2);
}

TEST(XMLFileC, EntitiesDecodeAsTheDialectDefines)
{
    struct Case {
        const char *text;
        const char16_t *value;
    };
    const Case cases[] = {
        { "&amp;", u"&" },
        { "&AMP;", u"&" },
        { "&#65;", u"A" },
        { "&#x41;", u"A" },
        { "&41;", u"A" },         // a body without '#' is hexadecimal
        { "&nbsp;", u"&nbsp;" },  // no entity: left as it is
        { "&#0;", u"&#0;" },
        { "&;", u"&;" },
        { "a&b&lt;c", u"a&b<c" }, // a second '&' replaces the first
        { "&#x10041;", u"A" },    // wraps at 16 bits
    };
    for (const Case &c : cases) {
        XMLFileC doc;
        ASSERT_TRUE(doc.readFromString(xmlText("<t v=\"") + QString::fromUtf8(c.text) + QStringLiteral("\">")
                                       + QString::fromUtf8(c.text) + QStringLiteral("</t>")));
        XMLTagC *t = doc.data()->getTag(QStringLiteral("t"));
        EXPECT_EQ(t->value(), QString::fromUtf16(c.value)) << c.text;
        EXPECT_EQ(t->getAttribute(QStringLiteral("v"))->value(), QString::fromUtf16(c.value)) << c.text;
    }
}

TEST(XMLFileC, DeepNestingIsRefusedNotCrashed)
{
    QString text = xmlText("");
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("<a>");
    XMLFileC doc;
    EXPECT_FALSE(doc.readFromString(text));
    EXPECT_EQ(doc.errorText(), QStringLiteral("Nesting too deep!"));

    // The deepest document accepted can be written, copied, walked and freed.
    QString deepest = xmlText("");
    for (int i = 0; i < 4096; ++i)
        deepest += QStringLiteral("<a>");
    deepest += QStringLiteral("<leaf/>");
    ASSERT_TRUE(doc.readFromString(deepest)) << qPrintable(doc.errorText());
    QString written;
    doc.writeToString(written, true);
    EXPECT_TRUE(written.contains(QStringLiteral("<a><leaf/></a>")));
    XMLFileC copy;
    XMLTagC *tag = copy.data()->insertTagFromString(written);
    int depth = 0;
    while (tag->tagCount() > 0) {
        tag = tag->tagAt(0);
        ++depth;
    }
    EXPECT_EQ(depth, 4096);
    EXPECT_EQ(tag->name(), QStringLiteral("leaf"));
    RecordingVisitor visitor;
    copy.accept(&visitor);
    EXPECT_TRUE(visitor.trace.contains(QStringLiteral("<a<leaf/leaf/a/a")));
}

TEST(XMLFileC, LookupsReturnSharedNullObjects)
{
    XMLFileC doc;
    XMLTagC *root = doc.data();
    XMLTagC *missing = root->getTag(QStringLiteral("none"));
    EXPECT_FALSE(missing->isValid());
    EXPECT_EQ(missing, XMLTagC::nullTag());
    EXPECT_EQ(root->tagAt(3), XMLTagC::nullTag());
    EXPECT_EQ(missing->getAttribute(QStringLiteral("x")), XMLAttributeC::nullAttribute());
    // The null objects stay empty whatever is done to them.
    missing->setValue(QStringLiteral("x"));
    EXPECT_EQ(missing->insertTag(QStringLiteral("child")), XMLTagC::nullTag());
    EXPECT_FALSE(missing->insertAttribute(QStringLiteral("a"), QStringLiteral("b"))->isValid());
    XMLAttributeC::nullAttribute()->setValue(QStringLiteral("y"));
    EXPECT_TRUE(XMLTagC::nullTag()->value().isEmpty());
    EXPECT_EQ(XMLTagC::nullTag()->tagCount(), 0);
    EXPECT_TRUE(XMLAttributeC::nullAttribute()->value().isEmpty());

    XMLTagC *a = root->insertTag(QStringLiteral("a"));
    EXPECT_TRUE(a->insertAttribute(QStringLiteral("k"), QStringLiteral("1"))->isValid());
    EXPECT_FALSE(a->insertAttribute(QStringLiteral("k"), QStringLiteral("2"))->isValid());
    EXPECT_EQ(a->getAttribute(QStringLiteral("k"))->value(), QStringLiteral("1"));

    doc.setAutoInsert(true);
    XMLTagC *made = a->getTag(QStringLiteral("b"));
    EXPECT_TRUE(made->isValid());
    EXPECT_EQ(made->parent(), a);
    EXPECT_EQ(a->getTag(QStringLiteral("b")), made);
    EXPECT_TRUE(a->getAttribute(QStringLiteral("new"))->isValid());
    EXPECT_EQ(a->attributeCount(), 2);
}

TEST(XMLFileC, IterationAndDeletion)
{
    XMLFileC doc;
    ASSERT_TRUE(doc.readFromString(xmlText("<r><x n='1'/><y/><x n='2'/><x n='3'/></r>")));
    XMLTagC *r = doc.data()->getTag(QStringLiteral("r"));
    QStringList seen;
    for (XMLTagC *t = r->startTagIteration(QStringLiteral("x")); t; t = r->iterateTags())
        seen << t->getAttribute(QStringLiteral("n"))->value();
    EXPECT_EQ(seen, QStringList({ "1", "2", "3" }));
    EXPECT_EQ(r->iterateTags(), nullptr);

    // Deleting the current child keeps the iteration on the next one.
    seen.clear();
    for (XMLTagC *t = r->startTagIteration(); t; t = r->iterateTags()) {
        seen << t->name();
        if (t->name() == QLatin1String("y"))
            t->remove();
    }
    EXPECT_EQ(seen, QStringList({ "x", "y", "x", "x" }));
    EXPECT_EQ(r->tagCount(), 3);

    XMLTagC *x = r->tagAt(0);
    x->getAttribute(QStringLiteral("n"))->remove();
    EXPECT_EQ(x->attributeCount(), 0);
    r->deleteTagAt(7);
    r->deleteTag(XMLTagC::nullTag());
    EXPECT_EQ(r->tagCount(), 3);
    r->deleteAllTags();
    EXPECT_EQ(r->tagCount(), 0);

    // Many attributes: lookups stay right through inserts and deletes.
    for (int i = 0; i < 100; ++i)
        r->insertAttribute(QStringLiteral("a%1").arg(i), QString::number(i));
    r->deleteAttributeAt(10);
    r->getAttribute(QStringLiteral("a50"))->remove();
    EXPECT_FALSE(r->getAttribute(QStringLiteral("a10"))->isValid());
    EXPECT_FALSE(r->getAttribute(QStringLiteral("a50"))->isValid());
    EXPECT_EQ(r->getAttribute(QStringLiteral("a99"))->valueAsInt(), 99);
    EXPECT_TRUE(r->insertAttribute(QStringLiteral("a50"), QStringLiteral("again"))->isValid());
    EXPECT_FALSE(r->insertAttribute(QStringLiteral("a51"), QString())->isValid());
    EXPECT_EQ(r->attributeCount(), 99);
}

TEST(XMLFileC, WritingLeavesTheCursorsAtTheEnd)
{
    XMLFileC doc;
    ASSERT_TRUE(doc.readFromString(xmlText("<r a='1'><c b='2'/><c/></r>")));
    XMLTagC *r = doc.data()->getTag(QStringLiteral("r"));
    r->startTagIteration(QStringLiteral("c"));
    QString out;
    doc.writeToString(out);
    EXPECT_EQ(r->iterateTags(), nullptr);
    EXPECT_EQ(r->iterateAttributes(), nullptr);
    EXPECT_EQ(r->tagAt(0)->iterateAttributes(), nullptr);
    EXPECT_EQ(doc.data()->iterateTags(), nullptr);
    // The filter was reset: a new plain iteration sees every child.
    EXPECT_EQ(r->startTagIteration(), r->tagAt(0));
}

TEST(XMLFileC, TagFromStringAndToString)
{
    XMLFileC doc;
    XMLTagC *root = doc.data();
    XMLTagC *copy = root->insertTagFromString(xmlText("<a k='v'>t<b>u</b></a>"));
    EXPECT_EQ(copy->name(), QStringLiteral("a"));
    EXPECT_EQ(copy->getAttribute(QStringLiteral("k"))->value(), QStringLiteral("v"));
    EXPECT_EQ(copy->getTag(QStringLiteral("b"))->value(), QStringLiteral("u"));
    EXPECT_EQ(copy->getTag(QStringLiteral("b"))->document(), &doc);

    QString text;
    ASSERT_TRUE(copy->toString(text));
    EXPECT_EQ(text, QStringLiteral("<?xml version=\"1.0\"?><a k=\"v\"><b>u</b></a>"));
    EXPECT_FALSE(XMLTagC::nullTag()->toString(text));

    // Without a header nothing is read: a tag with an empty name is inserted.
    XMLTagC *empty = root->insertTagFromString(QStringLiteral("<a/>"));
    EXPECT_TRUE(empty->isValid());
    EXPECT_TRUE(empty->name().isEmpty());
    EXPECT_EQ(root->tagCount(), 2);
}

TEST(XMLFileC, VisitorWalksInDocumentOrder)
{
    XMLFileC doc;
    ASSERT_TRUE(doc.readFromString(xmlText("<a x='1' y='2'><skip z='3'><c/></skip><d/></a>")));
    RecordingVisitor visitor;
    doc.accept(&visitor);
    EXPECT_EQ(visitor.trace, QStringLiteral("<<a@x@y<skip<d/d/a/"));
}

TEST(XMLFileC, FileErrors)
{
    XMLFileC doc;
    EXPECT_FALSE(doc.read(QStringLiteral("/nonexistent/x.xml")));
    EXPECT_EQ(doc.errorText(), QStringLiteral("Can't open file!"));

    QTemporaryDir dir;
    EXPECT_FALSE(doc.write(dir.filePath(QStringLiteral("missing/x.xml"))));
    EXPECT_EQ(doc.errorText(), QStringLiteral("Can't write file!"));

    // A failed read keeps its error: the write succeeds but reports false.
    EXPECT_FALSE(doc.readFromString(xmlText("<a></b>")));
    EXPECT_EQ(doc.data()->tagCount(), 1);
    const QString path = dir.filePath(QStringLiteral("partial.xml"));
    EXPECT_FALSE(doc.write(path));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(fileBytes(path).contains("<a/>"));

    doc.clear();
    EXPECT_FALSE(doc.hasError());
    EXPECT_EQ(doc.data()->tagCount(), 0);
}
