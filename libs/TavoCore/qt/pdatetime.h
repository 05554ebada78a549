#pragma once
// Date and time texts: ISO 8601 in UTC both ways, the local
// day.month.year and month/day/year forms of catalog and project data, and
// durations. Plain functions without state.

#include <QDate>
#include <QDateTime>
#include <QString>

enum PIsoTextMode { PIsoExtended = 0, PIsoBasic = 2 };

// "yyyy-MM-ddThh:mm:ss.zzzZ", or "yyyyMMddThhmmss.zzzZ" with mode 2, in UTC;
// an empty text for an invalid date-time.
QString dateTimeToIsoText(const QDateTime &dateTime, int mode = PIsoExtended);
// Reads both ISO forms, with "Z", an offset or no zone (local time), in
// local time. A valid date whose time is missing or unreadable gives that
// day's midnight. ok tells whether the result is valid.
QDateTime parseIsoDateTime(const QString &text, bool *ok = nullptr);
// "4.11.2014 13:05:00" or "11/4/2014 13:05:00"; a two-digit year counts
// from 2000, missing or unreadable time fields are 0.
QDateTime parseDateTime(const QString &text, Qt::TimeSpec spec = Qt::LocalTime);
// The date of "4.11.2014" or "11/4/2014", whatever follows the year's
// digits; an invalid date when there is none.
QDate parseRWDate(const QString &text);
// The characters from pos up to the delimiter or the end; pos is left at
// the delimiter (or at the end).
QString readUntil(const QString &text, qsizetype &pos, QChar delimiter);
// "hh:mm:ss"; hours above 99 keep all their digits.
QString msecsToText(int msecs);
