// Creation of a window's Qt widget by class name, style and class bits, and
// the exchange of private parts behind a control's take-over.

#include "zApp/migrate/zdisplay.h"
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
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace zStyle;

QWidget *createButton(unsigned style, const QString &text, QWidget *parent)
{
    QWidget *w;
    switch (style & 0xFF) {
    case BS_PUSHBUTTON: {
        QPushButton *b = new QPushButton(parent);
        b->setCheckable(style & ZBB_TWOSTATE);
        w = b;
        break;
    }
    case BS_DEFPUSHBUTTON: {
        QPushButton *b = new QPushButton(parent);
        b->setDefault(true);
        w = b;
        break;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
        w = new QCheckBox(parent);
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        w = new QRadioButton(parent);
        break;
    case BS_GROUPBOX:
        w = new QGroupBox(parent);
        break;
    default:
        w = new QPushButton(parent);
        break;
    }
    // The group box shows its text as title.
    const QMetaObject *mo = w->metaObject();
    if (mo->indexOfProperty("text") >= 0)
        w->setProperty("text", text);
    else if (mo->indexOfProperty("title") >= 0)
        w->setProperty("title", text);
    return w;
}

QLabel *createStatic(unsigned style, const QString &text, QWidget *parent)
{
    QLabel *label = new QLabel(parent, Qt::WindowFlags());
    label->setWordWrap(true);
    label->setText(text);
    switch (style & 0x1F) {
    case SS_LEFT:
        label->setAlignment(Qt::AlignLeft);
        break;
    case SS_CENTER:
        label->setAlignment(Qt::AlignHCenter);
        break;
    case SS_RIGHT:
        label->setAlignment(Qt::AlignRight);
        break;
    case SS_LEFTNOWORDWRAP:
        label->setWordWrap(false);
        label->setAlignment(Qt::AlignLeft);
        break;
    default:
        break;
    }
    return label;
}

QWidget *createEdit(unsigned style, const QString &text, QWidget *parent)
{
    // Wrap, return handling and case conversion follow from the style when
    // the widget is hooked up.
    if (style & ES_MULTILINE) {
        zPlainTextEdit *edit = new zPlainTextEdit(parent);
        edit->setPlainText(text);
        return edit;
    }
    QLineEdit *edit = new QLineEdit(parent);
    edit->setText(text);
    if (style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QComboBox *createComboBox(unsigned style, QWidget *parent)
{
    QComboBox *combo = new QComboBox(parent);
    combo->setMaxVisibleItems(10);
    if ((style & 0xF) == CBS_DROPDOWN) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
    }
    return combo;
}

QListView *createListView(unsigned style, bool sorted, QWidget *parent)
{
    QListView *list = new QListView(parent);
    // Read by the list-box classes; a list view has no sorting of its own.
    list->setProperty("sortingEnabled", sorted);
    switch (style & 0xFFFF) {
    case LBS_MULTIPLESEL:
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        break;
    case LBS_EXTENDEDSEL:
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        break;
    default:
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        break;
    }
    return list;
}

} // namespace

bool zWindow::createWidget()
{
    QWidget *parent = d->parentWidget;
    if (!parent) {
        if (zWindow *p = parentWindow(this))
            parent = p->widget();
    }

    const QString &name = d->className;
    const unsigned style = d->style;
    QWidget *created = nullptr; // hooked up by class below
    bool sharedOnly = false;

    if (name == QLatin1String("button")) {
        created = createButton(style, d->text, parent);
    } else if (name == QLatin1String("static")) {
        created = createStatic(style, d->text, parent);
    } else if (name == QLatin1String("edit")) {
        created = createEdit(style, d->text, parent);
    } else if (name == QLatin1String("combobox")) {
        created = createComboBox(style, parent);
    } else if (name == QLatin1String("listbox")) {
        created = createListView(style, !hasClassBit(ClassListBoxUnsorted), parent);
    } else if (name == QLatin1String("progressbar")) {
        created = new QProgressBar(parent);
    } else if (name == QLatin1String("numslider")) {
        created = new zNumSlider(parent);
    } else if (name == QLatin1String("doublespinbox")) {
        created = new QDoubleSpinBox(parent);
    } else if (hasClassBit(ClassMDIChildFrame)) {
        QMdiSubWindow *sub = new QMdiSubWindow(nullptr, Qt::WindowFlags());
        QMainWindow *main = new QMainWindow(nullptr, Qt::Widget);
        zWidget *area = new zWidget;
        area->setFrameShape(QFrame::NoFrame);
        main->setCentralWidget(area);
        sub->setWidget(main);
        sub->setWindowTitle(d->text);
        if (QMainWindow *host = qobject_cast<QMainWindow *>(parent)) {
            if (QMdiArea *mdi = qobject_cast<QMdiArea *>(host->centralWidget()))
                mdi->addSubWindow(sub);
        }
        d->frameWidget = sub;
        d->mainWindowWidget = main;
        zWindowPrivate::connectWidget(d, area, this);
        d->widget->show();
        area->show();
        main->show();
        sub->installEventFilter(d);
        connect(sub, &QObject::destroyed, d, &zWindowPrivate::widgetDestroyed);
    } else if (name.contains(QLatin1String("PopupFrame"))) {
        // The class has set its widget already.
        sharedOnly = true;
    } else if (name.contains(QLatin1String("Dialog"))) {
        created = new QDialog(parent, Qt::WindowFlags());
        created->setWindowTitle(d->text);
    } else if (name == QLatin1String("widget")) {
        created = new QWidget(parent, Qt::WindowFlags());
        created->setWindowTitle(d->text);
    } else {
        created = new zWidget(parent);
    }

    if (created) {
        d->widget = created;
        // Sets the scroll area and its inner widget for a zWidget.
        zWindowPrivate::connectWidget(d, created, this);
        // Keys typed into a multi-line edit arrive at its viewport.
        if (QPlainTextEdit *text = qobject_cast<QPlainTextEdit *>(created))
            text->viewport()->installEventFilter(d);
    } else if (sharedOnly && d->widget) {
        QWidget *w = d->widget;
        w->setAttribute(Qt::WA_MouseTracking);
        w->installEventFilter(d);
        connect(d->outerWidget(), &QObject::destroyed, d, &zWindowPrivate::widgetDestroyed, Qt::UniqueConnection);
    }

    // Only a complete rectangle in the sizer gives the widget its geometry;
    // the rest is left to the first show.
    if (QWidget *outer = d->outerWidget(); outer && d->sizer) {
        const zPoint p = d->sizer->getPosition();
        const zSize s = d->sizer->getSize();
        if (p.x != zUnsetCoord && p.y != zUnsetCoord && s.isSet())
            outer->setGeometry(zRect(p, s).toQRect());
    }

    applyStyle();
    return true;
}

void zWindow::exchangePrivate(zWindow *a, zWindow *b)
{
    if (!a || !b || a == b)
        return;
    std::swap(a->d, b->d);
    for (zWindow *w : {a, b}) {
        w->d->setOwner(w);
        if (zSizer *s = w->d->sizer)
            s->setWindow(w);
        for (zDisplay *display : std::as_const(w->d->displayStack)) {
            if (zWinDisplay *wd = dynamic_cast<zWinDisplay *>(display))
                wd->attach(w);
        }
    }
}
