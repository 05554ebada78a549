#include "TavoCore/qtmsghandler.h"

#include "TavoCore/mzcom/mzComLog.h"

#include <gtest/gtest.h>

TEST(qtmsghandler, InstalledWhenTheLibraryLoads)
{
    const QtMessageHandler current = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(current);
    EXPECT_EQ(current, static_cast<QtMessageHandler>(&qtMessageOutput));
}

TEST(qtmsghandler, RoutesEachTypeToItsCategories)
{
    mzComLogCategory *qt = qtMessageCategory();
    mzComLogCategory *track = &g_mzComCodeTrack;
    EXPECT_STREQ(qt->name, "tessaro.libs.TavoCore.qt");

    struct Expected {
        mzComLogCategory *category;
        int level;
        const char *text;
    };
    struct Case {
        QtMsgType type;
        QList<Expected> writes;
    };
    const Case cases[] = {
        { QtDebugMsg, { { qt, 10000, "m" } } },
        { QtWarningMsg, { { qt, 30000, "m" } } },
        { QtCriticalMsg, { { track, 5000, "m" }, { qt, 40000, "m" } } },
        { QtFatalMsg,
          { { track, 5000, "m" }, { qt, 50000, "m" }, { track, 5000, "Exception" }, { track, 40000, "Exception" } } },
        { QtInfoMsg, {} },
    };
    for (const Case &c : cases) {
        const QList<QtMessageWrite> writes = qtMessageWrites(c.type, QStringLiteral("m"));
        ASSERT_EQ(writes.size(), c.writes.size()) << c.type;
        for (qsizetype i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(writes[i].category, c.writes[i].category) << c.type << " write " << i;
            EXPECT_EQ(writes[i].level, c.writes[i].level) << c.type << " write " << i;
            EXPECT_EQ(writes[i].text, QString::fromLatin1(c.writes[i].text)) << c.type << " write " << i;
        }
    }
}

TEST(qtmsghandler, FirstMessageRegistersTheCategory)
{
    mzComLogCategory *qt = qtMessageCategory();
    mzComLogResetLevel(qt);
    ASSERT_EQ(qt->cachedLevel, mzComLogNotRegistered);

    // A type outside the four writes nothing and so registers nothing.
    qtMessageOutput(QtInfoMsg, "ignored");
    EXPECT_EQ(qt->cachedLevel, mzComLogNotRegistered);

    qWarning("a warning through Qt");
    EXPECT_NE(qt->cachedLevel, mzComLogNotRegistered);

    // A fatal message is logged and the handler returns.
    mzComLogResetLevel(qt);
    qtMessageOutput(QtFatalMsg, "fatal but survived");
    EXPECT_NE(qt->cachedLevel, mzComLogNotRegistered);
}
