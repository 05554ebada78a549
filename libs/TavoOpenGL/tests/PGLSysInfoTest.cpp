#include "TavoOpenGL/PGLSysInfo.h"

#include "PngTestSupport.h"

#include <QMetaClassInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString NotAvailable = QStringLiteral("    Nur verfügbar, wenn OpenGL Fenster aktiv");

} // namespace

TEST(PGLSysInfo, PageListsTheDriverStrings)
{
    PGLSysInfo page;
    const QStringList lines = page.information();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], QStringLiteral("<b><font size=+3>OpenGL Informationen:</font></b>"));
    EXPECT_EQ(lines[1], QStringLiteral("<b><font size=+1>  OpenGL Vendor:</font></b>"));
    EXPECT_EQ(lines[3], QStringLiteral("<b><font size=+1>  OpenGL Renderer:</font></b>"));
    EXPECT_EQ(lines[5], QStringLiteral("<b><font size=+1>  OpenGL Version:</font></b>"));
    EXPECT_EQ(lines[7], QStringLiteral("<b><font size=+1>  OpenGL Extensions:</font></b>"));

    // The values are those of the machine's OpenGL.
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create() && context.makeCurrent(&surface)) << "no OpenGL context on this display";
    const QString vendor = QString::fromLatin1(reinterpret_cast<const char *>(glGetString(GL_VENDOR)));
    const QString extensions = QString::fromLatin1(reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)));
    EXPECT_EQ(lines[2], QLatin1String("    ") + vendor.toHtmlEscaped());
    EXPECT_EQ(lines[8], QLatin1String("    ") + extensions.toHtmlEscaped());
    EXPECT_NE(lines[6], NotAvailable);

    // Reading the page leaves the caller's context current.
    page.information();
    EXPECT_EQ(QOpenGLContext::currentContext(), &context);
    context.doneCurrent();
}

TEST(PGLSysInfo, MissingValuesSayNotAvailable)
{
    QStringList lines;
    PGLSysInfo::appendInfoLine(lines, QStringLiteral("OpenGL Vendor"), nullptr);
    PGLSysInfo::appendInfoLine(lines, QStringLiteral("X"), "a<b");
    EXPECT_EQ(lines, (QStringList{QStringLiteral("<b><font size=+1>  OpenGL Vendor:</font></b>"), NotAvailable,
                                  QStringLiteral("<b><font size=+1>  X:</font></b>"), QStringLiteral("    a&lt;b")}));
}

TEST(PGLSysInfo, IsASystemInformationPlugin)
{
    const QMetaObject &meta = PGLSysInfo::staticMetaObject;
    const int info = meta.indexOfClassInfo("Interfaces");
    ASSERT_GE(info, 0);
    EXPECT_STREQ(meta.classInfo(info).value(), "PSysInfoInterface");
    std::unique_ptr<QObject> page(meta.newInstance());
    ASSERT_NE(page, nullptr);
    auto *sysInfo = qobject_cast<PSysInfoInterface *>(page.get());
    ASSERT_NE(sysInfo, nullptr);
    EXPECT_EQ(sysInfo->object(), page.get());
    EXPECT_EQ(page->qt_metacast("PGLSysInfo"), page.get());
    EXPECT_EQ(page->qt_metacast(PSysInfoInterface_iid), static_cast<void *>(sysInfo));
}
