#pragma once
// The child window that wraps one Qt control widget: the base of the
// framework's controls, panes and tab controls, and of the OpenGL windows.

#include "zApp/migrate/zchildwin.h"

class zControl : public zChildWin
{
    Q_OBJECT

public:
    enum { KindControl = 6 };

    // Create form: the concrete class creates the widget at the end of its
    // own constructor (or attaches one).
    zControl(QObject *parent, zSizer *sizer, unsigned style, const QString &text, int id);
    // Bound to a widget of a loaded form; the form widget is the control's
    // widget.
    zControl(QObject *parent, QObject *formWidget, zSizer *sizer, unsigned style);
    // Attach form: takes over the placeholder child of parent with this id
    // (a dialog template's control); -1 leaves the control unbound.
    zControl(QObject *parent, int id);
    ~zControl() override;

    // Static texts other than plain left-aligned ones do not clip siblings.
    bool createWidget() override;

    // Reading prefers "plainText", writing prefers "text".
    virtual QString getText();
    virtual void setText(const QString &text);

    void bindFormWidget(QObject *formWidget);
    // Adopts the sibling window with this id: the two exchange their private
    // parts, so this control drives the placeholder's widget, sizer, style
    // and id, and the detached placeholder is deleted with this control.
    // Returns the placeholder, or null when there is none.
    zWindow *takeOver(int id);

    void addClickedNotify(void *receiver, zNotifyHandler handler);
    void removeClickedNotify(void *receiver, zNotifyHandler handler);

private:
    void initStyle(unsigned style);
};
