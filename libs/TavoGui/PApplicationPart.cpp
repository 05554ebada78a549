#include "TavoGui/PApplicationPart.h"

PApplicationPart::PApplicationPart(const QString &name, QObject *parent)
    : QObject(parent)
{
    setObjectName(name);
}

PApplicationPart::~PApplicationPart() = default;
