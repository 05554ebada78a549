#include "TavoCore/qt/pdatetime.h"

#include <QRegularExpression>

QString dateTimeToIsoText(const QDateTime &dateTime, int mode)
{
    if (!dateTime.isValid())
        return QString();
    return dateTime.toUTC().toString(mode == PIsoBasic ? QStringLiteral("yyyyMMdd'T'hhmmss.zzz'Z'")
                                                       : QStringLiteral("yyyy-MM-dd'T'hh:mm:ss.zzz'Z'"));
}

namespace {

QDate isoDate(const QString &text)
{
    QStringView y, m, d;
    const QList<QStringView> parts = QStringView(text).split(QLatin1Char('-'));
    if (parts.size() == 3) {
        y = parts[0];
        m = parts[1];
        d = parts[2];
    } else if (text.size() == 8) {
        y = QStringView(text).mid(0, 4);
        m = QStringView(text).mid(4, 2);
        d = QStringView(text).mid(6, 2);
    } else {
        return QDate();
    }
    bool okY = false, okM = false, okD = false;
    const int year = y.toInt(&okY), month = m.toInt(&okM), day = d.toInt(&okD);
    return okY && okM && okD ? QDate(year, month, day) : QDate();
}

// Milliseconds of a decimal fraction of a second: "5" is 500, digits after
// the third are ignored.
int fractionMsecs(QStringView digits)
{
    int ms = 0;
    for (int i = 0; i < 3; ++i)
        ms = ms * 10 + (i < digits.size() ? digits.at(i).digitValue() : 0);
    return ms;
}

} // namespace

QDateTime parseIsoDateTime(const QString &text, bool *ok)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('T'));
    const QDate date = isoDate(parts.value(0));
    const QString timeText = parts.value(1);

    QDateTime result;
    if (date.isValid() && !timeText.isEmpty()) {
        static const QRegularExpression re(QStringLiteral(
            "^(\\d{2}):?(\\d{2})(?::?(\\d{2}))?(?:(?:\\.|,)(\\d*))?(?:(Z)|(?:(\\+|-)(\\d{2})(?::?(\\d{2}))?))?$"));
        const QRegularExpressionMatch m = re.match(timeText);
        const QTime time = m.hasMatch() ? QTime(m.capturedView(1).toInt(), m.capturedView(2).toInt(),
                                                m.capturedView(3).toInt(), fractionMsecs(m.capturedView(4)))
                                        : QTime();
        // Qt would take an impossible time as midnight of the zone given;
        // such a text means midnight local time.
        if (time.isValid()) {
            if (m.capturedLength(5) > 0) {
                result = QDateTime(date, time, Qt::UTC).toLocalTime();
            } else if (m.capturedLength(6) > 0) {
                const int offset = m.capturedView(7).toInt() * 3600 + m.capturedView(8).toInt() * 60;
                const QDateTime utc(date, time, Qt::UTC);
                result = utc.addSecs(m.capturedView(6) == QLatin1String("+") ? -offset : offset).toLocalTime();
            } else {
                result = QDateTime(date, time, Qt::LocalTime);
            }
        }
    }
    if (!result.isValid() && date.isValid())
        result = QDateTime(date, QTime(0, 0), Qt::LocalTime);
    if (ok)
        *ok = result.isValid();
    return result;
}

QString readUntil(const QString &text, qsizetype &pos, QChar delimiter)
{
    if (pos < 0)
        pos = 0;
    if (pos >= text.size()) {
        pos = text.size();
        return QString();
    }
    qsizetype end = text.indexOf(delimiter, pos);
    if (end < 0)
        end = text.size();
    const QString out = text.mid(pos, end - pos);
    pos = end;
    return out;
}

namespace {

// Whether c occurs in text at or after from, other than as its last
// character; the index of that occurrence or -1.
qsizetype innerIndexOf(const QString &text, QChar c, qsizetype from = 0)
{
    const qsizetype i = text.indexOf(c, from);
    return i >= 0 && i < text.size() - 1 ? i : -1;
}

int fullYear(int year)
{
    return year < 100 ? 2000 + year : year;
}

} // namespace

QDateTime parseDateTime(const QString &text, Qt::TimeSpec spec)
{
    const bool dayFirst = innerIndexOf(text, QLatin1Char('.')) >= 0;
    const QChar sep = dayFirst ? QLatin1Char('.') : QLatin1Char('/');

    qsizetype pos = 0;
    auto next = [&](QChar delimiter) {
        const QString field = readUntil(text, pos, delimiter);
        ++pos;
        return field;
    };
    const QString first = next(sep);
    const QString second = next(sep);
    const QString year = next(QLatin1Char(' '));
    const QString hours = next(QLatin1Char(':'));
    const QString minutes = next(QLatin1Char(':'));
    const QString seconds = pos < text.size() ? text.mid(pos) : QString();

    QDate date;
    if (!first.isEmpty() && !second.isEmpty() && !year.isEmpty()) {
        const int day = (dayFirst ? first : second).toInt();
        const int month = (dayFirst ? second : first).toInt();
        date = QDate(fullYear(year.toInt()), month, day);
    }
    if (!date.isValid())
        return QDateTime();
    const QTime time(hours.toInt(), minutes.toInt(), seconds.toInt(), 0);
    return QDateTime(date, time, spec);
}

QDate parseRWDate(const QString &text)
{
    QString first, second, year;
    bool dayFirst = true;
    qsizetype a = innerIndexOf(text, QLatin1Char('.'));
    qsizetype b = a >= 0 ? innerIndexOf(text, QLatin1Char('.'), a + 1) : -1;
    if (b < 0) {
        dayFirst = false;
        a = innerIndexOf(text, QLatin1Char('/'));
        b = a >= 0 ? innerIndexOf(text, QLatin1Char('/'), a + 1) : -1;
    }
    if (b < 0)
        return QDate();
    first = text.left(a);
    second = text.mid(a + 1, b - a - 1);
    year = text.mid(b + 1);
    if (first.isEmpty() || second.isEmpty() || year.isEmpty())
        return QDate();

    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch run = digits.match(year);
    const int y = run.hasMatch() ? run.capturedView(0).toInt() : year.toInt();
    const int day = (dayFirst ? first : second).toInt();
    const int month = (dayFirst ? second : first).toInt();
    return QDate(fullYear(y), month, day);
}

QString msecsToText(int msecs)
{
    const int hours = msecs / 3600000;
    const int minutes = msecs / 60000 - hours * 60;
    const int seconds = msecs / 1000 - (msecs / 60000) * 60;
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3").arg(hours, 2, 10, zero).arg(minutes, 2, 10, zero).arg(seconds, 2, 10, zero);
}
