#pragma once
// A named part of the application: the framework creates its parts, asks them
// for actions and preference pages and tells them when the main window
// exists. The part's name is its object name.

#include <QObject>

class PApplicationPart : public QObject
{
    Q_OBJECT

public:
    explicit PApplicationPart(const QString &name, QObject *parent = nullptr);
    ~PApplicationPart() override;
};
