#include "zApp/migrate/zcontrol.h"
#include "zApp/migrate/znumslider.h"
#include "zApp/migrate/zplaintextedit.h"
#include "zApp/migrate/zsizer.h"
#include "zApp/migrate/zstyle.h"
#include "zApp/migrate/zwidget.h"
#include "zApp/migrate/zwindow.h"
#include "zApp/migrate/zwindow_p.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <climits>
#include <functional>

#include <gtest/gtest.h>

using namespace zStyle;

namespace {

// A window of any class name, text and class bit, created at once.
class KindWindow : public zWindow
{
public:
    KindWindow(QObject *parent, const QString &cls, unsigned style, const QString &text = QString(),
               int classBit = -1, zSizer *sizer = new zSizer(2, 3, 60, 40))
        : zWindow(parent, sizer, style)
    {
        setClassName(cls);
        windowPrivate()->text = text;
        if (classBit >= 0)
            setClassBit(classBit);
    }
    using zWindow::setClassBit;
};

// A control whose class creates its widget like the framework's controls do.
class TestControl : public zControl
{
public:
    TestControl(QObject *parent, const QString &cls, unsigned style, const QString &text, int id, int kind = KindControl)
        : zControl(parent, new zSizer, style, text, id)
    {
        setKind(kind);
        setClassName(cls);
        createWidget();
    }
    void invalidateSizeHints() override
    {
        ++invalidations;
        zControl::invalidateSizeHints();
    }
    int invalidations = 0;
};

// Has both text properties, to tell the reading and writing orders apart.
class TwoTexts : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString plainText MEMBER plainText)

public:
    QString text;
    QString plainText;
};

} // namespace

TEST(zCreateWidget, KindsByClassNameAndStyle)
{
    QWidget host;
    struct Case {
        const char *cls;
        unsigned style;
        int classBit;
        const char *qtClass; // of the window's widget
        std::function<void(QWidget *)> check;
    } cases[] = {
        {"button", BS_PUSHBUTTON, -1, "QPushButton",
         [](QWidget *w) {
             EXPECT_FALSE(w->property("checkable").toBool());
             EXPECT_EQ(w->property("text").toString(), "Go");
         }},
        {"button", ZBB_TWOSTATE, -1, "QPushButton", [](QWidget *w) { EXPECT_TRUE(w->property("checkable").toBool()); }},
        {"button", BS_DEFPUSHBUTTON, -1, "QPushButton", [](QWidget *w) { EXPECT_TRUE(w->property("default").toBool()); }},
        {"button", BS_AUTOCHECKBOX, -1, "QCheckBox", [](QWidget *w) { EXPECT_EQ(w->property("text").toString(), "Go"); }},
        {"button", BS_AUTORADIOBUTTON, -1, "QRadioButton", nullptr},
        {"button", BS_GROUPBOX, -1, "QGroupBox", [](QWidget *w) { EXPECT_EQ(w->property("title").toString(), "Go"); }},
        {"button", BS_3STATE, -1, "QPushButton", [](QWidget *w) { EXPECT_FALSE(w->property("default").toBool()); }},
        {"static", SS_CENTER, -1, "QLabel",
         [](QWidget *w) {
             QLabel *l = static_cast<QLabel *>(w);
             EXPECT_TRUE(l->wordWrap());
             EXPECT_EQ(l->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
             EXPECT_EQ(l->text(), "Go");
         }},
        {"static", SS_RIGHT, -1, "QLabel",
         [](QWidget *w) { EXPECT_EQ(static_cast<QLabel *>(w)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight); }},
        {"static", SS_LEFTNOWORDWRAP, -1, "QLabel",
         [](QWidget *w) {
             QLabel *l = static_cast<QLabel *>(w);
             EXPECT_FALSE(l->wordWrap());
             EXPECT_EQ(l->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
         }},
        {"edit", ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN, -1, "zPlainTextEdit",
         [](QWidget *w) {
             QPlainTextEdit *e = static_cast<QPlainTextEdit *>(w);
             EXPECT_EQ(e->toPlainText(), "Go");
             EXPECT_EQ(e->lineWrapMode(), QPlainTextEdit::NoWrap);
             EXPECT_TRUE(e->property("ES_WANTRETURN").toBool());
             // Keys reach the window through the viewport too.
             EXPECT_NE(zWindow::findWindow(e->viewport()), nullptr);
         }},
        {"edit", ES_MULTILINE, -1, "zPlainTextEdit",
         [](QWidget *w) { EXPECT_EQ(static_cast<QPlainTextEdit *>(w)->lineWrapMode(), QPlainTextEdit::WidgetWidth); }},
        {"edit", ES_PASSWORD | ES_UPPERCASE, -1, "QLineEdit",
         [](QWidget *w) {
             QLineEdit *e = static_cast<QLineEdit *>(w);
             EXPECT_EQ(e->text(), "Go");
             EXPECT_EQ(e->echoMode(), QLineEdit::Password);
             QString s = QStringLiteral("abc");
             int pos = 0;
             ASSERT_NE(e->validator(), nullptr);
             e->validator()->validate(s, pos);
             EXPECT_EQ(s, "ABC");
         }},
        {"combobox", CBS_DROPDOWN, -1, "QComboBox",
         [](QWidget *w) {
             QComboBox *c = static_cast<QComboBox *>(w);
             EXPECT_TRUE(c->isEditable());
             EXPECT_EQ(c->insertPolicy(), QComboBox::NoInsert);
             EXPECT_EQ(c->maxVisibleItems(), 10);
         }},
        {"combobox", CBS_DROPDOWNLIST, -1, "QComboBox",
         [](QWidget *w) { EXPECT_FALSE(static_cast<QComboBox *>(w)->isEditable()); }},
        {"listbox", LBS_NOTIFY | LBS_MULTIPLESEL, -1, "QListView",
         [](QWidget *w) {
             QListView *l = static_cast<QListView *>(w);
             EXPECT_EQ(l->selectionMode(), QAbstractItemView::SingleSelection);
             EXPECT_TRUE(l->property("sortingEnabled").toBool());
             EXPECT_NE(l->model(), nullptr);
         }},
        {"listbox", LBS_MULTIPLESEL, -1, "QListView",
         [](QWidget *w) { EXPECT_EQ(static_cast<QListView *>(w)->selectionMode(), QAbstractItemView::MultiSelection); }},
        {"listbox", LBS_EXTENDEDSEL, zEvH::ClassListBoxUnsorted, "QListView",
         [](QWidget *w) {
             EXPECT_EQ(static_cast<QListView *>(w)->selectionMode(), QAbstractItemView::ExtendedSelection);
             EXPECT_FALSE(w->property("sortingEnabled").toBool());
         }},
        {"progressbar", 0, -1, "QProgressBar", nullptr},
        {"numslider", 0, -1, "zNumSlider", nullptr},
        {"doublespinbox", 0, -1, "QDoubleSpinBox", nullptr},
        {"widget", WS_CHILD, -1, "QWidget", [](QWidget *w) { EXPECT_EQ(w->windowTitle(), "Go"); }},
        {"Widget", WS_CHILD, -1, "QWidget", nullptr}, // case matters: the generic kind
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " style " + std::to_string(c.style));
        KindWindow w(&host, QString::fromLatin1(c.cls), c.style | WS_CHILD, QStringLiteral("Go"), c.classBit);
        EXPECT_TRUE(w.createWidget());
        QWidget *widget = w.widget();
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), c.qtClass);
        EXPECT_EQ(widget->parentWidget() == &host, w.outerWidget() == widget);
        EXPECT_TRUE(widget->testAttribute(Qt::WA_MouseTracking));
        EXPECT_EQ(zWindow::findWindow(widget), &w);
        EXPECT_EQ(w.outerWidget()->geometry(), QRect(2, 3, 60, 40));
        if (c.check)
            c.check(widget);
    }
}

TEST(zCreateWidget, TopLevelKindsAndScrollArea)
{
    KindWindow dialog(nullptr, QStringLiteral("DialogFrameCL"), WS_DLGFRAME, QStringLiteral("Title"));
    dialog.createWidget();
    EXPECT_TRUE(qobject_cast<QDialog *>(dialog.widget()));
    EXPECT_EQ(dialog.widget()->windowTitle(), "Title");

    QWidget host;
    KindWindow generic(&host, QStringLiteral("WindowCL"), WS_CHILD);
    generic.createWidget();
    zWidget *area = qobject_cast<zWidget *>(generic.outerWidget());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->parentWidget(), &host);
    EXPECT_EQ(generic.widget(), area->innerWidget());
    EXPECT_EQ(zWindow::findWindow(area), &generic);

    // A child window without parent widget is created inside its parent
    // window's widget.
    KindWindow child(&generic, QStringLiteral("button"), WS_CHILD);
    child.createWidget();
    EXPECT_EQ(zWindow::parentWindow(&child), &generic);
    EXPECT_EQ(child.widget()->parentWidget(), generic.widget());

    // The window goes with its outer widget.
    QPointer<zWindow> guard = new KindWindow(&host, QStringLiteral("WindowCL"), WS_CHILD);
    guard->createWidget();
    delete guard->outerWidget();
    EXPECT_TRUE(guard.isNull());
}

TEST(zCreateWidget, IncompleteSizerLeavesGeometryAlone)
{
    QWidget host;
    const QRect untouched = QWidget(&host).geometry();
    KindWindow w(&host, QStringLiteral("widget"), WS_CHILD, QString(), -1, new zSizer(INT_MIN, 10, 60, 40));
    w.createWidget();
    EXPECT_EQ(w.widget()->geometry(), untouched);
}

TEST(zCreateWidget, MdiChildFrameLivesInTheMdiArea)
{
    QMainWindow main;
    QMdiArea *mdi = new QMdiArea;
    main.setCentralWidget(mdi);
    KindWindow w(&main, QStringLiteral("MDIChildCL"), WS_OVERLAPPEDWINDOW, QStringLiteral("Doc"),
                 zEvH::ClassMDIChildFrame);
    w.createWidget();
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(w.outerWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->windowTitle(), "Doc");
    EXPECT_EQ(mdi->subWindowList(), QList<QMdiSubWindow *>{sub});
    QMainWindow *inner = qobject_cast<QMainWindow *>(w.mainWindow());
    ASSERT_NE(inner, nullptr);
    zWidget *area = qobject_cast<zWidget *>(inner->centralWidget());
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(w.widget(), area->innerWidget());
    EXPECT_EQ(sub->windowFlags() & Qt::WindowType_Mask, Qt::SubWindow);
    EXPECT_EQ(zWindow::findWindow(sub), &w);
}

TEST(zApplyStyle, WindowFlagsFrameFocusAndVisibility)
{
    QWidget host;
    host.show();
    struct Case {
        unsigned style;
        unsigned ext;
        bool child;
        Qt::WindowType type;
        unsigned hints;
        QFrame::Shape shape;
        QFrame::Shadow shadow;
        int lineWidth;
        Qt::FocusPolicy focus;
    } cases[] = {
        // WS_BORDER is half of WS_CAPTION, hence the title hint.
        {WS_CHILD | WS_VISIBLE | WS_BORDER, 0, true, Qt::Widget, 0x1000, QFrame::Box, QFrame::Plain, 1, Qt::NoFocus},
        // WS_TABSTOP doubles as the maximise hint, which Qt completes itself.
        {WS_CHILD | WS_BORDER | WS_TABSTOP, WS_EX_CLIENTEDGE, true, Qt::Widget, ~0u, QFrame::StyledPanel, QFrame::Sunken,
         -1, Qt::WheelFocus},
        {WS_OVERLAPPEDWINDOW, 0, false, Qt::Window, 0xF000, QFrame::Box, QFrame::Plain, 1, Qt::WheelFocus},
        {WS_DLGFRAME | WS_SYSMENU, 0, false, Qt::Dialog, 0x3000, QFrame::NoFrame, QFrame::Plain, 0, Qt::NoFocus},
        // Without hints asked for, Qt gives top-level windows its default
        // decorations.
        {WS_POPUP, 0, false, Qt::Popup, ~0u, QFrame::NoFrame, QFrame::Plain, 0, Qt::NoFocus},
        {0, 0, false, Qt::Window, ~0u, QFrame::NoFrame, QFrame::Plain, 0, Qt::NoFocus},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.style));
        KindWindow w(c.child ? &host : nullptr, QStringLiteral("WindowCL"), c.style);
        w.addExtFlags(c.ext);
        w.createWidget();
        zWidget *outer = qobject_cast<zWidget *>(w.outerWidget());
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(outer->windowFlags() & Qt::WindowType_Mask, c.type);
        if (c.hints != ~0u) {
            EXPECT_EQ(unsigned(outer->windowFlags()) & 0x1F000u, c.hints);
        }
        EXPECT_EQ(outer->frameShape(), c.shape);
        EXPECT_EQ(outer->frameShadow(), c.shadow);
        if (c.lineWidth >= 0) {
            EXPECT_EQ(outer->lineWidth(), c.lineWidth);
        }
        EXPECT_EQ(outer->focusPolicy(), c.focus);
        EXPECT_EQ(w.widget()->focusPolicy(), c.focus);
        EXPECT_EQ(outer->isVisible(), bool(c.style & WS_VISIBLE));
    }

    // Clearing WS_VISIBLE hides a shown window at the next apply.
    KindWindow shown(&host, QStringLiteral("WindowCL"), WS_CHILD | WS_VISIBLE);
    shown.createWidget();
    ASSERT_TRUE(shown.outerWidget()->isVisible());
    shown.removeStyle(WS_VISIBLE);
    EXPECT_TRUE(shown.outerWidget()->isVisible()); // style words alone touch no widget
    shown.updateStyle();
    EXPECT_FALSE(shown.outerWidget()->isVisible());
}

TEST(zApplyStyle, ComboBoxBitsAreFixedEvenWithoutWidget)
{
    KindWindow combo(nullptr, QStringLiteral("combobox"), WS_CHILD | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST, QString(),
                     zEvH::ClassComboBoxBase);
    combo.applyStyle();
    EXPECT_EQ(combo.getStyle() & (WS_BORDER | WS_VSCROLL | CBS_HASSTRINGS | 0xF), CBS_HASSTRINGS | CBS_DROPDOWNLIST);
    EXPECT_EQ(combo.widget(), nullptr);

    // A simple combo box (type 1) keeps no border either but needs no strings.
    KindWindow simple(nullptr, QStringLiteral("combobox"), WS_BORDER | 0x1, QString(), zEvH::ClassComboBoxBase);
    simple.applyStyle();
    EXPECT_EQ(simple.getStyle() & (WS_BORDER | CBS_HASSTRINGS), 0u);

    // Other windows keep their bits.
    KindWindow plain(nullptr, QStringLiteral("WindowCL"), WS_BORDER | WS_VSCROLL | 0x3);
    plain.applyStyle();
    EXPECT_EQ(plain.getStyle() & (WS_BORDER | WS_VSCROLL | CBS_HASSTRINGS), WS_BORDER | WS_VSCROLL);
}

TEST(zApplyStyle, FlagWordsKindAndDeleteOnClose)
{
    KindWindow w(nullptr, QStringLiteral("widget"), 0);
    w.addExtFlags(0x201);
    w.removeExtFlags(0x1);
    EXPECT_EQ(w.getExtFlags(), 0x200u);
    w.setFieldFlags(0x5);
    w.addFieldFlags(0x8);
    w.removeFieldFlags(0x1);
    EXPECT_EQ(w.fieldFlags(), 0xCu);
    EXPECT_TRUE(w.hasFieldFlags(0x6));
    EXPECT_FALSE(w.hasFieldFlags(0x1));
    w.setKind(4);
    EXPECT_EQ(w.kind(), 4);
    EXPECT_FALSE(w.deleteOnClose()); // no widget yet
    w.createWidget();
    w.setDeleteOnClose(true);
    EXPECT_TRUE(w.outerWidget()->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(w.deleteOnClose());
    w.setDeleteOnClose(false);
    EXPECT_FALSE(w.deleteOnClose());
}

TEST(zControl, CreateFormMakesItsWidgetAndText)
{
    QWidget host;
    TestControl edit(&host, QStringLiteral("edit"), 0, QStringLiteral("abc"), 4, 4);
    QLineEdit *le = qobject_cast<QLineEdit *>(edit.widget());
    ASSERT_NE(le, nullptr);
    EXPECT_EQ(edit.getText(), "abc");
    EXPECT_EQ(edit.getId(), 4);
    edit.setText(QStringLiteral("xyz"));
    EXPECT_EQ(le->text(), "xyz");

    // A multi-line edit reads and writes its plain text.
    TestControl box(&host, QStringLiteral("edit"), ES_MULTILINE, QStringLiteral("one"), 5);
    box.setText(QStringLiteral("two\nlines"));
    EXPECT_EQ(static_cast<QPlainTextEdit *>(box.widget())->toPlainText(), "two\nlines");
    EXPECT_EQ(box.getText(), "two\nlines");

    // A group box shows its text as title.
    TestControl group(&host, QStringLiteral("button"), BS_GROUPBOX, QStringLiteral("G"), 6);
    group.setText(QStringLiteral("H"));
    EXPECT_EQ(static_cast<QGroupBox *>(group.widget())->title(), "H");
    EXPECT_EQ(group.getText(), QString()); // a group box has no text property to read

    // Static texts other than left-aligned ones do not clip siblings.
    TestControl centred(&host, QStringLiteral("static"), SS_CENTER, QString(), 7, 3);
    EXPECT_FALSE(centred.getStyle() & WS_CLIPSIBLINGS);
    TestControl left(&host, QStringLiteral("static"), SS_LEFT, QString(), 8, 3);
    EXPECT_TRUE(left.getStyle() & WS_CLIPSIBLINGS);
    TestControl notStatic(&host, QStringLiteral("button"), 0x1, QString(), 9, 0);
    EXPECT_TRUE(notStatic.getStyle() & WS_CLIPSIBLINGS);
}

TEST(zControl, SetTextOrderAndUnchangedText)
{
    TestControl c(nullptr, QStringLiteral("CtrlWindowCL"), 0, QString(), 1);
    TwoTexts *w = new TwoTexts;
    w->plainText = QStringLiteral("shown");
    c.attachWidget(w);
    EXPECT_EQ(c.getText(), "shown"); // reading prefers plainText

    const int before = c.invalidations;
    c.setText(QStringLiteral("shown"));
    EXPECT_EQ(c.invalidations, before);
    EXPECT_EQ(w->text, QString());

    c.setText(QStringLiteral("new"));
    EXPECT_EQ(c.invalidations, before + 1);
    EXPECT_EQ(w->text, "new"); // writing prefers text
    EXPECT_EQ(w->plainText, "shown");

    // Neither property: the window title.
    TestControl titled(nullptr, QStringLiteral("CtrlWindowCL"), 0, QString(), 2);
    QWidget *plain = new QWidget;
    titled.attachWidget(plain);
    titled.setText(QStringLiteral("T"));
    EXPECT_EQ(plain->windowTitle(), "T");
}

TEST(zControl, FormFormBindsTheFormWidget)
{
    QLineEdit *form = new QLineEdit(QStringLiteral("from form"));
    form->setProperty("zChildId", 12);
    zControl bound(nullptr, form, new zSizer, 0);
    EXPECT_EQ(bound.widget(), form);
    EXPECT_EQ(bound.getId(), 12);
    EXPECT_EQ(bound.getText(), "from form");
    EXPECT_EQ(bound.className(), "CtrlWindowCL");
    EXPECT_EQ(bound.kind(), int(zControl::KindControl));
    EXPECT_EQ(zWindow::findWindow(form), &bound);

    zControl noId(nullptr, new QLabel(QStringLiteral("l")), new zSizer, WS_BORDER);
    EXPECT_EQ(noId.getId(), 0);
    EXPECT_EQ(noId.getStyle(), WS_BORDER | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

TEST(zControl, AttachFormTakesOverThePlaceholder)
{
    KindWindow dialog(nullptr, QStringLiteral("DialogFrameCL"), WS_DLGFRAME);
    dialog.createWidget();
    QPointer<zWindow> placeholder =
        new TestControl(&dialog, QStringLiteral("edit"), WS_BORDER, QStringLiteral("typed"), 5, 4);
    QLineEdit *le = qobject_cast<QLineEdit *>(placeholder->widget());
    ASSERT_NE(le, nullptr);

    QPointer<zControl> control = new zControl(&dialog, 5);
    EXPECT_EQ(control->widget(), le);
    EXPECT_EQ(control->getId(), 5);
    EXPECT_TRUE(control->getStyle() & WS_BORDER);
    EXPECT_EQ(control->getText(), "typed");
    EXPECT_EQ(control->sizer()->getWindow(), control.data());
    EXPECT_EQ(zWindow::findWindow(le), control.data());
    ASSERT_FALSE(placeholder.isNull());
    EXPECT_EQ(placeholder->parent(), nullptr);
    EXPECT_EQ(placeholder->widget(), nullptr);
    EXPECT_EQ(dialog.findChild(5), control.data());
    EXPECT_EQ(control->takeOver(5), placeholder.data()); // already taken over

    // The control's widget still speaks to the control.
    le->setText(QStringLiteral("changed"));
    EXPECT_EQ(control->getText(), "changed");

    delete control;
    EXPECT_TRUE(placeholder.isNull());

    // No placeholder with the id, or -1: unbound, no class name of its own.
    zControl missing(&dialog, 77);
    EXPECT_EQ(missing.widget(), nullptr);
    EXPECT_EQ(missing.takeOver(77), nullptr);
    zControl unbound(&dialog, -1);
    EXPECT_EQ(unbound.widget(), nullptr);
    EXPECT_EQ(unbound.className(), "WindowCL");
    EXPECT_EQ(unbound.getText(), QString());
    unbound.setText(QStringLiteral("ignored")); // no widget: nothing to write
}

#include "zwindowcreateTest.moc"
