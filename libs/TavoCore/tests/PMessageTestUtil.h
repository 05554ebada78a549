#pragma once
// Records the boxes and notices shown to the user on the calling thread
// while the object lives.

#include "TavoCore/qt/PMessage.h"

#include <QStringList>

class ShownMessages : public PMessageImplBase
{
public:
    ShownMessages() { installMessageImpl(this, true, false); }
    ~ShownMessages() override { removeMessageImpl(this); }
    bool messageBox(const QString &text, PMsgDlgModes, PMsgReply *) override
    {
        texts << text;
        return true;
    }
    bool messageArrived(const QString &text) override
    {
        texts << text;
        return true;
    }
    QStringList texts;
};
