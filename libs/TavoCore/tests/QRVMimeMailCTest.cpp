#include "TavoCore/qt/QRVMimeMailC.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(QRVEncodeBase64, Encode)
{
    const QRVEncodeBase64 b64;
    EXPECT_EQ(b64.name(), "base64");
    const struct
    {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {QByteArray("\x00\xff\xfe\x10", 4), "AP/+EA=="},
        {QByteArray(57, 'x'), QByteArray("eHh4").repeated(19) + "\r\n"},
        {QByteArray(58, 'x'), QByteArray("eHh4").repeated(19) + "\r\neA=="},
        {QByteArray(114, 'x'), QByteArray("eHh4").repeated(19) + "\r\n" + QByteArray("eHh4").repeated(19) + "\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(b64.encode(c.in), c.out) << c.in.size();
}

TEST(QRVEncodeBase64, Decode)
{
    const QRVEncodeBase64 b64;
    const struct
    {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"YWJj", "abc"},
        {"YW\r\nJj YQ\t==", "abca"},
        {"YWJjYQ", "abc"}, // a last group cut short is dropped
        {"YWJ", ""},
        {"*&^%", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(b64.decode(c.in), c.out) << c.in.constData();

    QByteArray data(1000, '\0');
    QRandomGenerator rng(7);
    for (char &ch : data)
        ch = char(rng.bounded(256));
    for (int n : {0, 1, 2, 3, 56, 57, 58, 1000})
        EXPECT_EQ(b64.decode(b64.encode(data.left(n))), data.left(n)) << n;
}

TEST(QRVMimeMail, HeaderWordsAndDates)
{
    EXPECT_EQ(encodeHeaderWord(QString::fromUtf8("Grüße")), "=?UTF-8?q?Gr=C3=BC=C3=9Fe?=");
    EXPECT_EQ(encodeHeaderWord("a b_c [z]~9"), "=?UTF-8?q?a=20b=5Fc=20[z]=7E=39?=");
    EXPECT_EQ(encodeHeaderWord(QString()), "=?UTF-8?q?" "?=");
    EXPECT_EQ(mailDateText(QDateTime(QDate(2014, 11, 4), QTime(9, 5, 7), Qt::UTC)), "Tue, 04 Nov 2014 09:05:07 UT");
    EXPECT_EQ(mailDateText(QDateTime(QDate(2015, 3, 2), QTime(23, 0, 0), Qt::OffsetFromUTC, 3600)),
              "Mon, 02 Mar 2015 22:00:00 UT");
}

TEST(QRVMimeMail, BoundaryLettersRunFromAToY)
{
    const QString first = newBoundary();
    ASSERT_TRUE(QRegularExpression("^-------([A-Y])MessageBodySeparator\\1$").match(first).hasMatch()) << qPrintable(first);
    const char16_t start = first.at(7).unicode();
    for (int i = 1; i <= 25; ++i) {
        const QString b = newBoundary();
        const QChar expected(char16_t(u'A' + (start - u'A' + i) % 25));
        EXPECT_EQ(b, QString("-------%1MessageBodySeparator%1").arg(expected)) << i;
    }
}

// The mail as bytes, with the date line taken out.
QByteArray withoutDate(const QByteArray &mail)
{
    EXPECT_TRUE(mail.startsWith("Date: "));
    const qsizetype end = mail.indexOf("\r\n");
    const QByteArray date = mail.mid(6, end - 6);
    EXPECT_TRUE(QRegularExpression("^[A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} \\d\\d:\\d\\d:\\d\\d UT$")
                    .match(QString::fromLatin1(date))
                    .hasMatch())
        << date.constData();
    return mail.mid(end + 2);
}

TEST(QRVMimeMail, PlainMail)
{
    QRVMimeMailC mail;
    mail.setFrom("me@example.org");
    mail.setToList({"a@example.org", "b@example.org"});
    mail.setCcList({"c@example.org"});
    mail.setBccList({"hidden@example.org"});
    mail.setSubject("Hi");
    mail.setBody("line one\r\nline two");
    EXPECT_EQ(mail.sender(), "me@example.org");
    EXPECT_EQ(mail.from(), "me@example.org");
    EXPECT_EQ(withoutDate(mail.compose()),
              "To: a@example.org\r\n"
              "To: b@example.org\r\n"
              "From: me@example.org\r\n"
              "CC: c@example.org\r\n"
              "Subject: =?UTF-8?q?Hi?=\r\n"
              "\r\n"
              "line one\r\nline two");

    // A To header replaces the list; line breaks cannot add header lines.
    mail.setTo("Ann <ann@example.org>\r\nBcc: victim@example.org");
    mail.setFromHeader(QString::fromUtf8("Jörg ☃ <j@example.org>"));
    mail.setCcList({});
    EXPECT_EQ(mail.recipient(), "Ann <ann@example.org>\r\nBcc: victim@example.org");
    EXPECT_EQ(withoutDate(mail.compose()),
              "To: Ann <ann@example.org>Bcc: victim@example.org\r\n"
              "From: J\xf6rg ? <j@example.org>\r\n"
              "Subject: =?UTF-8?q?Hi?=\r\n"
              "\r\n"
              "line one\r\nline two");
}

TEST(QRVMimeMail, PartsAndNestedGroups)
{
    QRVMimeMailC mail;
    mail.setFrom("me@example.org");
    mail.setTo("you@example.org");
    mail.setSubject(QString::fromUtf8("Grüße"));
    mail.setBody("Preamble");

    mail.addPart(new QRVMimeText(QString::fromUtf8("Grüße"), "text/plain", QString()), QRVMimeInline);
    auto *file = new QRVMimeFile("a \"b\".bin", QByteArray("\x01\x02\x03\x04", 4), "application/octet-stream");
    file->setContentId("part1@example");
    mail.addPart(file, QRVMimeAttachment);
    auto *outer = new QRVMimeGroup("multipart/alternative");
    outer->addPart(new QRVMimeText(QString::fromUtf8("Grüße"), "text/plain", "utf-8"), QRVMimeNoDisposition);
    auto *inner = new QRVMimeGroup("multipart/related");
    inner->addPart(new QRVMimeText("<p/>", "text/html", "us-ascii"), QRVMimeInline);
    outer->addPart(inner, QRVMimeAttachment);
    outer->addPart(nullptr, QRVMimeInline);
    mail.addPart(outer, QRVMimeNoDisposition);

    // The groups take the next two letters.
    const char16_t before = newBoundary().at(7).unicode();
    const QByteArray b1 = QString("-------%1MessageBodySeparator%1").arg(QChar(u'A' + (before - u'A' + 1) % 25)).toLatin1();
    const QByteArray b2 = QString("-------%1MessageBodySeparator%1").arg(QChar(u'A' + (before - u'A' + 2) % 25)).toLatin1();

    const QByteArray expected = "To: you@example.org\r\n"
                                "From: me@example.org\r\n"
                                "Subject: =?UTF-8?q?Gr=C3=BC=C3=9Fe?=\r\n"
                                "MIME-Version: 1.0\r\n"
                                "Content-Type: multipart/mixed; boundary=\"-------MessageBodySeparator\"\r\n"
                                "\r\n"
                                "Preamble"
                                "\r\n---------MessageBodySeparator\r\n"
                                "Content-Type: text/plain; charset=\"iso-8859-1\"\r\n"
                                "Content-Disposition: inline;\r\n"
                                "Content-Transfer-Encoding: 8bit\r\n"
                                "\r\n"
                                "Gr\xfc\xdf" "e"
                                "\r\n---------MessageBodySeparator\r\n"
                                "Content-Type: application/octet-stream;\r\n"
                                "\tname=\"a \\\"b\\\".bin\"\r\n"
                                "Content-ID: <part1@example>\r\n"
                                "Content-Transfer-Encoding: base64\r\n"
                                "Content-Disposition: attachment;\r\n"
                                "\tfilename=\"a \\\"b\\\".bin\"\r\n"
                                "\r\n"
                                "AQIDBA=="
                                "\r\n---------MessageBodySeparator\r\n"
                                "Content-Type: multipart/alternative; boundary=\"" + b1 + "\"\r\n"
                                "\r\n"
                                "\r\n--" + b1 + "\r\n"
                                "Content-Type: text/plain; charset=\"utf-8\"\r\n"
                                "Content-Transfer-Encoding: 8bit\r\n"
                                "\r\n"
                                "Gr\xc3\xbc\xc3\x9f" "e"
                                "\r\n--" + b1 + "\r\n"
                                "Content-Type: multipart/related; boundary=\"" + b2 + "\"\r\n"
                                "\r\n"
                                "\r\n--" + b2 + "\r\n"
                                "Content-Type: text/html; charset=\"us-ascii\"\r\n"
                                "Content-Disposition: inline;\r\n"
                                "Content-Transfer-Encoding: 8bit\r\n"
                                "\r\n"
                                "<p/>"
                                "\r\n--" + b2 + "--\r\n"
                                "\r\n--" + b1 + "\r\n"
                                "\r\n--" + b1 + "--\r\n"
                                "\r\n---------MessageBodySeparator--\r\n";
    EXPECT_EQ(withoutDate(mail.compose()), expected);
}

} // namespace
