/*
 * Checks the text forms of byte counts and speeds. format_bytes is called with an optional number
 * and with decimal text, and both forms must agree; format_speed takes an optional number. Values
 * that are absent, negative or not finite must give a fixed placeholder instead of a number. The
 * data tables concentrate on unit boundaries, rounding and malformed text.
 */
#include "workers/sizetext.h"

#include <QtTest>
#include <cmath>
#include <limits>

using MaybeNumber = std::optional<double>;
Q_DECLARE_METATYPE(MaybeNumber)

class TestSizeText : public QObject {
    Q_OBJECT
private slots:
    void formatBytes_data();
    void formatBytes();
    void textAndNumberAgree_data();
    void textAndNumberAgree();
    void formatBytesOfText_data();
    void formatBytesOfText();
    void formatSpeed_data();
    void formatSpeed();
};

// Gives the absent case the column's exact type, which a bare std::nullopt in a test row would not
// have.
static MaybeNumber none() { return std::nullopt; }

void TestSizeText::formatBytes_data()
{
    QTest::addColumn<MaybeNumber>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("absent") << none() << "N/A";
    QTest::newRow("zero") << MaybeNumber(0) << "0.00B";
    QTest::newRow("half a byte") << MaybeNumber(0.5) << "0.50B";
    QTest::newRow("below one byte rounds to zero") << MaybeNumber(0.0009) << "0.00B";
    QTest::newRow("1023 stays in bytes") << MaybeNumber(1023) << "1023.00B";
    QTest::newRow("1024 is 1.00KB") << MaybeNumber(1024) << "1.00KB";
    QTest::newRow("1536") << MaybeNumber(1536) << "1.50KB";
    // The unit is chosen before rounding: 1048575 / 1024 = 1023.999, which is still KB and only
    // then rounds to 1024.00.
    QTest::newRow("just below 1MB keeps KB") << MaybeNumber(1048575) << "1024.00KB";
    QTest::newRow("1048576 is 1.00MB") << MaybeNumber(1048576) << "1.00MB";
    QTest::newRow("123456789") << MaybeNumber(123456789) << "117.74MB";
    // 1152 / 1024 is 1.125, which a double holds exactly, so this is a true tie and goes to the
    // even digit 2.
    QTest::newRow("exact tie rounds to even like printf") << MaybeNumber(1152) << "1.12KB";
    // Covers GB to YB; the rows above already cover the smaller units. Powers of 1024 are exact in
    // a double, so each value sits precisely on its boundary.
    for (int power = 3; power <= 8; ++power) {
        static const char *units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
        const QByteArray name = "1024^" + QByteArray::number(power) + " is 1.00" + units[power];
        QTest::newRow(name.constData()) << MaybeNumber(std::pow(1024.0, power)) << QString("1.00") + units[power];
    }
    // Past the last unit the number keeps growing in YB rather than failing.
    QTest::newRow("1024^9 stays in YB") << MaybeNumber(std::pow(1024.0, 9)) << "1024.00YB";
    // 1024^10 / 1024^8 = 1048576, so the number part has no upper limit on its length.
    QTest::newRow("1024^10 stays in YB") << MaybeNumber(std::pow(1024.0, 10)) << "1048576.00YB";
    QTest::newRow("negative is not a size") << MaybeNumber(-1) << "N/A";
    QTest::newRow("NaN is not a size") << MaybeNumber(std::numeric_limits<double>::quiet_NaN()) << "N/A";
    QTest::newRow("infinity is not a size") << MaybeNumber(std::numeric_limits<double>::infinity()) << "N/A";
}

void TestSizeText::formatBytes()
{
    QFETCH(MaybeNumber, value);
    QFETCH(QString, text);
    QCOMPARE(format_bytes(value), text);
}

void TestSizeText::textAndNumberAgree_data()
{
    QTest::addColumn<QString>("decimalText");
    QTest::addColumn<double>("number");

    QTest::newRow("1234567.0") << "1234567.0" << 1234567.0;
    QTest::newRow("1.5e+20") << "1.5e+20" << 1.5e+20;
    QTest::newRow("0.0") << "0.0" << 0.0;
    QTest::newRow("1048575.0") << "1048575.0" << 1048575.0;
}

void TestSizeText::textAndNumberAgree()
{
    QFETCH(QString, decimalText);
    QFETCH(double, number);
    // The explicit MaybeNumber selects the numeric overload, so the two overloads are compared
    // with each other and not with a fixed text.
    QCOMPARE(format_bytes(decimalText), format_bytes(MaybeNumber(number)));
}

void TestSizeText::formatBytesOfText_data()
{
    QTest::addColumn<QString>("decimalText");
    QTest::addColumn<QString>("text");

    QTest::newRow("the text 1234567.0") << "1234567.0" << "1.18MB";
    // 1024^6 is about 1.1529e+18, and 1.5e+20 divided by that is 130.10.
    QTest::newRow("the text 1.5e+20") << "1.5e+20" << "130.10EB";
    QTest::newRow("surrounding spaces are ignored") << " 1024 " << "1.00KB";
    QTest::newRow("empty text is not a number") << "" << "N/A";
    QTest::newRow("words are not a number") << "abc" << "N/A";
    QTest::newRow("thousands separator is not decimal notation") << "1,000" << "N/A";
    QTest::newRow("decimal comma is not decimal notation") << "1,5" << "N/A";
    QTest::newRow("negative text") << "-5" << "N/A";
    QTest::newRow("text nan") << "nan" << "N/A";
    QTest::newRow("text inf") << "inf" << "N/A";
}

void TestSizeText::formatBytesOfText()
{
    QFETCH(QString, decimalText);
    QFETCH(QString, text);
    QCOMPARE(format_bytes(decimalText), text);
}

void TestSizeText::formatSpeed_data()
{
    QTest::addColumn<MaybeNumber>("value");
    QTest::addColumn<QString>("text");

    // Results are right-aligned to ten characters, and the placeholder has the same width, so a
    // column of speeds keeps its alignment.
    QTest::newRow("absent") << none() << "    ---b/s";
    QTest::newRow("zero") << MaybeNumber(0) << "   0.00B/s";
    QTest::newRow("999.5") << MaybeNumber(999.5) << " 999.50B/s";
    QTest::newRow("1536") << MaybeNumber(1536) << "  1.50KB/s";
    QTest::newRow("12345678") << MaybeNumber(12345678) << " 11.77MB/s";
    // 1048574.976 / 1024 = 1023.999 rounds to 1024.00KB/s, which is eleven characters. Ten is a
    // minimum width, not a limit.
    QTest::newRow("longer than ten is not cut") << MaybeNumber(1048574.976) << "1024.00KB/s";
    QTest::newRow("negative reads as unknown") << MaybeNumber(-100) << "    ---b/s";
    QTest::newRow("NaN reads as unknown") << MaybeNumber(std::numeric_limits<double>::quiet_NaN()) << "    ---b/s";
    QTest::newRow("infinity reads as unknown") << MaybeNumber(std::numeric_limits<double>::infinity()) << "    ---b/s";
}

void TestSizeText::formatSpeed()
{
    QFETCH(MaybeNumber, value);
    QFETCH(QString, text);
    QCOMPARE(format_speed(value), text);
}

QTEST_APPLESS_MAIN(TestSizeText)
#include "tst_sizetext.moc"
