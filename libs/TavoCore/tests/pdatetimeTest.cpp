#include "TavoCore/qt/pdatetime.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kMoment(QDate(2014, 11, 4), QTime(13, 5, 7, 250), Qt::UTC);

} // namespace

TEST(pdatetime, WritesIsoTextInUtc)
{
    EXPECT_EQ(dateTimeToIsoText(kMoment), QStringLiteral("2014-11-04T13:05:07.250Z"));
    EXPECT_EQ(dateTimeToIsoText(kMoment, PIsoBasic), QStringLiteral("20141104T130507.250Z"));
    EXPECT_EQ(dateTimeToIsoText(kMoment.toLocalTime()), QStringLiteral("2014-11-04T13:05:07.250Z"));
    EXPECT_EQ(dateTimeToIsoText(QDateTime(QDate(2014, 11, 4), QTime(13, 0), Qt::OffsetFromUTC, 3600)),
              QStringLiteral("2014-11-04T12:00:00.000Z"));
    EXPECT_TRUE(dateTimeToIsoText(QDateTime()).isEmpty());
}

TEST(pdatetime, ReadsIsoTextBackToTheSameMoment)
{
    for (int mode : {PIsoExtended, PIsoBasic}) {
        bool ok = false;
        const QDateTime back = parseIsoDateTime(dateTimeToIsoText(kMoment, mode), &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(back, kMoment);
        EXPECT_EQ(back.timeSpec(), Qt::LocalTime);
    }

    struct Case {
        const char *text;
        QDateTime expected;
    };
    const QDateTime midnight(QDate(2014, 11, 4), QTime(0, 0), Qt::LocalTime);
    const Case cases[] = {
        {"2014-11-04", midnight},
        {"2014-11-04T25:00", midnight},      // impossible hour
        {"2014-11-04Tnoon", midnight},       // unreadable time
        {" 20141104 ", midnight},
        {"2014-11-04T13:05", QDateTime(QDate(2014, 11, 4), QTime(13, 5), Qt::LocalTime)},
        {"2014-11-04T1305", QDateTime(QDate(2014, 11, 4), QTime(13, 5), Qt::LocalTime)},
        {"2014-11-04T13:05:07,5Z", QDateTime(QDate(2014, 11, 4), QTime(13, 5, 7, 500), Qt::UTC)},
        {"2014-11-04T13:05:07.1239Z", QDateTime(QDate(2014, 11, 4), QTime(13, 5, 7, 123), Qt::UTC)},
        {"2014-11-04T13:05:07.Z", QDateTime(QDate(2014, 11, 4), QTime(13, 5, 7), Qt::UTC)},
        {"2014-11-04T13:05+02:00", QDateTime(QDate(2014, 11, 4), QTime(11, 5), Qt::UTC)},
        {"2014-11-04T13:05-0130", QDateTime(QDate(2014, 11, 4), QTime(14, 35), Qt::UTC)},
        {"2014-11-04T00:30+01", QDateTime(QDate(2014, 11, 3), QTime(23, 30), Qt::UTC)},
    };
    for (const Case &c : cases) {
        bool ok = false;
        const QDateTime got = parseIsoDateTime(QLatin1String(c.text), &ok);
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(got, c.expected) << c.text << " gave " << qPrintable(got.toString(Qt::ISODateWithMs));
    }

    // An offset of +02:00 is two hours earlier than the same clock time in UTC.
    EXPECT_EQ(parseIsoDateTime(QStringLiteral("2014-11-04T13:05Z"))
                  .secsTo(parseIsoDateTime(QStringLiteral("2014-11-04T13:05+02:00"))),
              -7200);

    for (const char *bad : {"", "T13:05", "2014-13-01", "2014-11", "2014/11/04", "141104", "2014-xx-04T10:00Z"}) {
        bool ok = true;
        EXPECT_FALSE(parseIsoDateTime(QLatin1String(bad), &ok).isValid()) << bad;
        EXPECT_FALSE(ok) << bad;
    }
}

TEST(pdatetime, ReadsLocalDateTexts)
{
    EXPECT_EQ(parseDateTime(QStringLiteral("4.11.14 13:05:07")),
              QDateTime(QDate(2014, 11, 4), QTime(13, 5, 7), Qt::LocalTime));
    EXPECT_EQ(parseDateTime(QStringLiteral("11/4/2014")), QDateTime(QDate(2014, 11, 4), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(parseDateTime(QStringLiteral("11/4/2014 7:x:9"), Qt::UTC),
              QDateTime(QDate(2014, 11, 4), QTime(7, 0, 9), Qt::UTC));
    EXPECT_FALSE(parseDateTime(QStringLiteral("4.11.")).isValid());
    EXPECT_FALSE(parseDateTime(QStringLiteral("4.11")).isValid());
    EXPECT_FALSE(parseDateTime(QStringLiteral("31.2.2014")).isValid());
    EXPECT_FALSE(parseDateTime(QString()).isValid());

    EXPECT_EQ(parseRWDate(QStringLiteral("4.11.2014 13:05:07")), QDate(2014, 11, 4));
    EXPECT_EQ(parseRWDate(QStringLiteral("11/4/14")), QDate(2014, 11, 4));
    EXPECT_FALSE(parseRWDate(QStringLiteral("31.2.2014")).isValid());
    EXPECT_FALSE(parseRWDate(QStringLiteral("4.11.")).isValid());
    EXPECT_FALSE(parseRWDate(QStringLiteral("4..2014")).isValid());
    EXPECT_FALSE(parseRWDate(QStringLiteral("2014")).isValid());

    qsizetype pos = 2;
    EXPECT_EQ(readUntil(QStringLiteral("a:bc:d"), pos, QLatin1Char(':')), QStringLiteral("bc"));
    EXPECT_EQ(pos, 4);
    pos = 5;
    EXPECT_EQ(readUntil(QStringLiteral("a:bc:d"), pos, QLatin1Char(':')), QStringLiteral("d"));
    EXPECT_EQ(pos, 6);
    pos = 9;
    EXPECT_TRUE(readUntil(QStringLiteral("a"), pos, QLatin1Char(':')).isEmpty());
}

TEST(pdatetime, DurationText)
{
    EXPECT_EQ(msecsToText(3723000), QStringLiteral("01:02:03"));
    EXPECT_EQ(msecsToText(360000000), QStringLiteral("100:00:00"));
    EXPECT_EQ(msecsToText(999), QStringLiteral("00:00:00"));
}
