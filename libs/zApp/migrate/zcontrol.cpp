#include "zApp/migrate/zcontrol.h"

#include "zApp/migrate/zstyle.h"
#include "zApp/migrate/zwindow_p.h"

#include <QMetaObject>
#include <QVariant>
#include <QWidget>

zControl::zControl(QObject *parent, zSizer *sizer, unsigned style, const QString &text, int id)
    : zChildWin(parent, sizer, style, -1)
{
    initStyle(style);
    zWindowPrivate *d = windowPrivate();
    d->text = text;
    d->id = id;
    d->className = QStringLiteral("CtrlWindowCL");
    invalidateSizeHints();
    addStyle(zStyle::WS_CLIPSIBLINGS | zStyle::WS_CLIPCHILDREN);
}

zControl::zControl(QObject *parent, QObject *formWidget, zSizer *sizer, unsigned style)
    : zChildWin(parent, sizer, style, -1)
{
    initStyle(style);
    zWindowPrivate *d = windowPrivate();
    if (formWidget) {
        d->text = formWidget->property("text").toString();
        d->id = formWidget->property("zChildId").toInt();
    }
    d->className = QStringLiteral("CtrlWindowCL");
    bindFormWidget(formWidget);
    invalidateSizeHints();
    addStyle(zStyle::WS_CLIPSIBLINGS | zStyle::WS_CLIPCHILDREN);
}

zControl::zControl(QObject *parent, int id) : zChildWin(nullptr)
{
    invalidateSizeHints();
    QObject::setParent(parent);
    if (id != -1)
        takeOver(id);
}

zControl::~zControl() = default;

bool zControl::createWidget()
{
    if (kind() == 3 && (getStyle() & 0xF))
        removeStyle(zStyle::WS_CLIPSIBLINGS);
    return zWindow::createWidget();
}

zWindow *zControl::takeOver(int id)
{
    if (QObject *owned = windowPrivate()->ownedObject)
        return qobject_cast<zWindow *>(owned);
    zWindow *parentWin = parentWindow(this);
    zWindow *placeholder = parentWin ? parentWin->findSibling(this, id) : nullptr;
    if (!placeholder)
        return nullptr;
    exchangePrivate(this, placeholder);
    placeholder->QObject::setParent(nullptr);
    zWindowPrivate *mine = windowPrivate();
    mine->ownedObject = placeholder;
    // The widget this control had before is of no use any more.
    zWindowPrivate *former = placeholder->windowPrivate();
    if (QWidget *w = former->widget.data()) {
        former->disconnectWidget(w);
        w->deleteLater();
        former->widget.clear();
    }
    return placeholder;
}

void zControl::initStyle(unsigned style)
{
    setKind(KindControl);
    // A control without style bits is a tab stop.
    if (style)
        windowPrivate()->style |= style;
    else
        addStyle(zStyle::WS_TABSTOP);
}

void zControl::bindFormWidget(QObject *formWidget)
{
    QWidget *w = qobject_cast<QWidget *>(formWidget);
    if (!w)
        return;
    zWindowPrivate *d = windowPrivate();
    d->id = w->property("zChildId").toInt();
    d->widget = w;
    zWindowPrivate::connectWidget(d, w, this);
}

QString zControl::getText()
{
    QWidget *w = widget();
    if (!w)
        return QString();
    const QMetaObject *mo = w->metaObject();
    if (mo->indexOfProperty("plainText") >= 0)
        return w->property("plainText").toString();
    return w->property("text").toString();
}

void zControl::setText(const QString &text)
{
    if (getText() == text)
        return;
    invalidateSizeHints();
    QWidget *w = widget();
    if (!w)
        return;
    const QMetaObject *mo = w->metaObject();
    for (const char *name : {"text", "plainText", "title"}) {
        if (mo->indexOfProperty(name) >= 0) {
            w->setProperty(name, text);
            return;
        }
    }
    w->setWindowTitle(text);
}

void zControl::addClickedNotify(void *receiver, zNotifyHandler handler)
{
    addCtrlNotify(receiver, handler, zEvent::NotifyClicked);
}

void zControl::removeClickedNotify(void *receiver, zNotifyHandler handler)
{
    removeCtrlNotify(receiver, handler, zEvent::NotifyClicked);
}
