#pragma once
// Shows a pane's GL widget and requires a working OpenGL context: a test
// environment without one fails here loudly instead of passing silently.

#include "TavoOpenGL/zoglpane.h"

#include <QTest>

#include <gtest/gtest.h>

inline void showWithContext(TavoOGLWindow &pane, int width, int height)
{
    QOpenGLWidget *w = pane.GetGLWidget();
    ASSERT_NE(w, nullptr);
    w->resize(width, height);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << "the GL widget was never shown";
    ASSERT_TRUE(pane.HasValidGLContext()) << "no OpenGL context could be created on this display";
}
