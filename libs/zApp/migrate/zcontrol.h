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
    ~zControl() override;

    // Reading prefers "plainText", writing prefers "text".
    virtual QString getText();
    virtual void setText(const QString &text);

    void bindFormWidget(QObject *formWidget);

    void addClickedNotify(void *receiver, zNotifyHandler handler);
    void removeClickedNotify(void *receiver, zNotifyHandler handler);

private:
    void initStyle(unsigned style);
};
