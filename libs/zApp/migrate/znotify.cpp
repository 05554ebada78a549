#include "zApp/migrate/znotify.h"

#include "zApp/migrate/zevent.h"

zNotifyNode::zNotifyNode(zNotifyHandler handler, void *receiver, int message, zWindow *source)
    : message(message), source(source), handler(handler), receiver(receiver)
{
}

zNotifyNode::zNotifyNode(int id, zNotifyHandler handler, void *receiver, int message)
    : idLow(id), idHigh(id), message(message), handler(handler), receiver(receiver)
{
}

zNotifyNode::~zNotifyNode() = default;

int zNotifyNode::matches(const zEvent &event) const
{
    if (event.message != message)
        return 0;
    // Ids compare as unsigned 16-bit values.
    const unsigned id = unsigned(event.wParam) & 0xFFFF;
    if (id < (unsigned(idLow) & 0xFFFF) || id > (unsigned(idHigh) & 0xFFFF))
        return 0;
    if (source && event.window != source)
        return 0;
    return 1;
}

int zNotifyNode::call(zEvent *event) const
{
    zNotifyHandler h = useAltHandler ? altHandler : handler;
    return h ? h(receiver, event) : 0;
}

zCtrlNotifyNode::zCtrlNotifyNode(int id, zWindow *control, int notifyCode, zNotifyHandler handler,
                                 void *receiver)
    : zNotifyNode(id, handler, receiver, zEvent::WM_COMMAND), control(control), notifyCode(quint16(notifyCode))
{
}

int zCtrlNotifyNode::matches(const zEvent &event) const
{
    if (!zNotifyNode::matches(event))
        return 0;
    return event.window == control && event.notifyCode() == notifyCode ? 1 : 0;
}
