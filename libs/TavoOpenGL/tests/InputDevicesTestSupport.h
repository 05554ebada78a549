#pragma once
// A stand-in for a 3D pane: the receiving slots of the input-devices hub,
// recording what arrives and on which thread.

#include "math/matrixC4x4.h"

#include <QList>
#include <QThread>
#include <QWidget>

struct ReceivedView {
    enum Kind { Rotation, Translation, Reset, Base, Parallax } kind;
    Matrix4X4C matrix;
    bool absolute = false;
    int value = 0;
    bool onGuiThread = false;
};

class FakePane : public QWidget
{
    Q_OBJECT

public:
    explicit FakePane(QWidget *parent = nullptr) : QWidget(parent) {}

    QList<ReceivedView> received;

    int count(ReceivedView::Kind kind) const
    {
        int n = 0;
        for (const ReceivedView &r : received)
            n += r.kind == kind;
        return n;
    }
    QList<int> values(ReceivedView::Kind kind) const
    {
        QList<int> list;
        for (const ReceivedView &r : received)
            if (r.kind == kind)
                list.append(r.value);
        return list;
    }

public slots:
    void on_InputRotationChanged(Matrix4X4C matrix, bool absolute)
    {
        add({ ReceivedView::Rotation, matrix, absolute, 0 });
    }
    void on_InputTranslationChanged(Matrix4X4C matrix) { add({ ReceivedView::Translation, matrix, false, 0 }); }
    void on_InputResetButtonClicked() { add({ ReceivedView::Reset, Matrix4X4C(), false, 0 }); }
    void on_InputStereoscopicBaseChanged(int value) { add({ ReceivedView::Base, Matrix4X4C(), false, value }); }
    void on_InputStereoscopicParallaxChanged(int value)
    {
        add({ ReceivedView::Parallax, Matrix4X4C(), false, value });
    }

private:
    void add(ReceivedView r)
    {
        r.onGuiThread = QThread::currentThread() == thread();
        received.append(r);
    }
};
