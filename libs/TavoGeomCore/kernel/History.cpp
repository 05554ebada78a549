#include "TavoGeomCore/kernel/History.h"

#include "TavoGeomCore/kernel/Part.h"

History::History(const QString &name, Part *part) : m_name(name), m_part(part)
{
}

History::~History() = default;

void History::receive(NotificationEvent *event, void *)
{
    if (dynamic_cast<NotificationEventInvalidated *>(event))
        invalidate();
}

void History::invalidatePart()
{
    if (!m_part)
        return;
    m_part->invalidate();
    m_part->featureChanged(this);
}
