#pragma once
// A QObject whose life is governed by the PRefObject count instead of a parent.

#include "TavoCore/qt/reference.h"

#include <QObject>

class PRefQObject : public QObject, public PRefObject
{
public:
    PRefQObject() = default;
    ~PRefQObject() override;

private:
    Q_DISABLE_COPY(PRefQObject)
};
