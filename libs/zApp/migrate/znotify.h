#pragma once
// Notify nodes: an object other than the window itself handles a window's
// events. A node names the events it wants (message, a range of command ids,
// optionally the source window, and for control notifications the control
// and the notification code) and the handler to call with its receiver.

#include <QtGlobal>

class zEvent;
class zWindow;

// Non-zero means handled.
typedef int (*zNotifyHandler)(void *receiver, zEvent *event);

class zNotifyNode
{
public:
    // Every command id, events of the given source window (null: any window).
    zNotifyNode(zNotifyHandler handler, void *receiver, int message, zWindow *source);
    // Exactly one command id, any window.
    zNotifyNode(int id, zNotifyHandler handler, void *receiver, int message);
    virtual ~zNotifyNode();
    zNotifyNode(const zNotifyNode &) = delete;
    zNotifyNode &operator=(const zNotifyNode &) = delete;

    virtual int matches(const zEvent &event) const;
    int call(zEvent *event) const;
    bool isFor(const void *receiver, zNotifyHandler handler) const
    {
        return receiver == this->receiver && handler == this->handler;
    }

    int idLow = 0;
    int idHigh = 0xFFFF;
    int message = 0;
    zWindow *source = nullptr;
    zNotifyHandler altHandler = nullptr;
    int useAltHandler = 0;
    zNotifyHandler handler = nullptr;
    void *receiver = nullptr;
};

// A control notification: a WM_COMMAND of one control with one code.
class zCtrlNotifyNode : public zNotifyNode
{
public:
    zCtrlNotifyNode(int id, zWindow *control, int notifyCode, zNotifyHandler handler, void *receiver);

    int matches(const zEvent &event) const override;

    zWindow *control = nullptr;
    quint16 notifyCode = 0;
};
