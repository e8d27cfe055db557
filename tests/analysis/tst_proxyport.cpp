/*
 * Tests the way from the raw bytes of the Windows connection settings value to a proxy port.
 * printedBytes turns bytes into the text Python prints for a bytes object, txt_wrap_by cuts out
 * the piece between two markers, and read_proxy_port gives the port found in the stored settings.
 * The expected ports follow from the printed form, where an unprintable byte becomes an escape
 * that starts with a backslash. Tests that read the settings first put them in place through a
 * ConnectionSettingsFixture made anew for each row.
 */
#include "analysis/proxyport.h"
#include "platform/connectionsettings.h"
#include "support/connectionsettingsfixture.h"

#include <QtEndian>
#include <QtTest>

namespace {

// Raw bytes of a literal, embedded zero bytes included.
template <int N>
QByteArray raw(const char (&literal)[N])
{
    // N counts the literal's closing zero byte, so N - 1 drops just that one. The explicit length
    // matters: without it the array would end at the first embedded zero.
    return QByteArray(literal, N - 1);
}

// A length as Windows writes it into the value: four bytes, low byte first.
QByteArray lengthOf(const QByteArray &text)
{
    QByteArray bytes(4, '\0');
    // For a text of 14 bytes this writes 0e 00 00 00, whatever the byte order of the machine
    // running the test.
    qToLittleEndian<quint32>(quint32(text.size()), bytes.data());
    return bytes;
}

} // namespace

class TestProxyPort : public QObject {
    Q_OBJECT
private slots:
    void txtWrapBy_data();
    void txtWrapBy();
    void printedForm_data();
    void printedForm();
    void portFromSettings_data();
    void portFromSettings();
    void unreadableSettingsGiveNoPort_data();
    void unreadableSettingsGiveNoPort();
    void onlyBinaryValuesCount_data();
    void onlyBinaryValuesCount();
};

void TestProxyPort::txtWrapBy_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("piece");

    QTest::newRow("piece between markers") << "<" << ">" << "a<b>c" << true << "b";
    QTest::newRow("piece is trimmed") << "<" << ">" << "< \t b c \n>" << true << "b c";
    // Found but empty differs from not found, which is why the table has a column for each.
    QTest::newRow("empty piece is a result") << "<" << ">" << "<>" << true << "";
    QTest::newRow("no start marker") << "<" << ">" << "abc>" << false << "";
    // The ">" before the start marker does not count: the end is looked for only after the start.
    QTest::newRow("no end marker after start") << "<" << ">" << ">a<b" << false << "";
    QTest::newRow("first start and next end count") << "<" << ">" << "<a><b>" << true << "a";
    // The "b" is already used up by the start marker, so no end marker is left.
    QTest::newRow("end marker may not overlap start") << "ab" << "b" << "ab" << false << "";
}

void TestProxyPort::txtWrapBy()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, piece);
    const std::optional<QString> result = txt_wrap_by(start, end, text);
    QCOMPARE(result.has_value(), found);
    // Without a result there is nothing to dereference; the piece column of such rows is only a
    // filler.
    if (found)
        QCOMPARE(*result, piece);
}

void TestProxyPort::printedForm_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("printed");

    QTest::newRow("example 1") << raw("127.0.0.1:1080\x07\x00\x00\x00") << R"(b'127.0.0.1:1080\x07\x00\x00\x00')";
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
    // "a" would join \x00 and give the single byte 0x0a.
    QTest::newRow("example 2") << raw("127.0.0.1:1080\x07\x00" "a/b") << R"(b'127.0.0.1:1080\x07\x00a/b')";
    // Byte 0x29 is a printable ")" and shows as itself, while the zero byte after it shows as an
    // escape.
    QTest::newRow("example 3") << raw("x=127.0.0.1:8888;y=127.0.0.1:8888\x29\x00/")
                               << R"(b'x=127.0.0.1:8888;y=127.0.0.1:8888)\x00/')";
    QTest::newRow("example 4: apostrophe only, double quotes") << raw("127.0.0.1:1080'x/") << R"(b"127.0.0.1:1080'x/")";
    QTest::newRow("example 5: both quotes, apostrophe escaped") << raw("127.0.0.1:1080'x\"/")
                                                                << R"(b'127.0.0.1:1080\'x"/')";
    QTest::newRow("example 6") << raw("127.0.0.1:  1080 \x09/") << R"(b'127.0.0.1:  1080 \t/')";
    QTest::newRow("empty value") << QByteArray() << "b''";
    QTest::newRow("double quote only stays plain") << raw("\"") << R"(b'"')";
    QTest::newRow("backslash is doubled") << raw("\\") << R"(b'\\')";
    QTest::newRow("line feed and carriage return") << raw("\n\r") << R"(b'\n\r')";
    // 0x20 and 0x7e are the first and last printable bytes; their neighbours 0x1f and 0x7f must be
    // escaped.
    QTest::newRow("printable range edges") << raw("\x1f\x20\x7e\x7f") << R"(b'\x1f ~\x7f')";
    QTest::newRow("high bytes in lower-case hex") << raw("\x80\xab\xff") << R"(b'\x80\xab\xff')";
}

void TestProxyPort::printedForm()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, printed);
    QCOMPARE(printedBytes(bytes), printed);
}

void TestProxyPort::portFromSettings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("port");

    // The port is plainly there, but with no "/" anywhere after the marker there is no result.
    QTest::newRow("example 1: no slash after the port") << raw("127.0.0.1:1080\x07\x00\x00\x00") << false << "";
    QTest::newRow("example 2: escape ends the port") << raw("127.0.0.1:1080\x07\x00" "a/b") << true << "1080";
    QTest::newRow("example 3: semicolon ends the port") << raw("x=127.0.0.1:8888;y=127.0.0.1:8888\x29\x00/") << true
                                                        << "8888";
    // A lone apostrophe makes the printed form use double quotes, so it stays unescaped and
    // remains in the port. In the next row a double quote as well brings back single quotes, and
    // the backslash now put before the apostrophe ends the port.
    QTest::newRow("example 4: plain apostrophe stays in the port") << raw("127.0.0.1:1080'x/") << true << "1080'x";
    QTest::newRow("example 5: escaped apostrophe ends the port") << raw("127.0.0.1:1080'x\"/") << true << "1080";
    // The tab prints as a backslash and a "t", so the space before it is not at the end of the
    // piece and survives trimming; the leading spaces go.
    QTest::newRow("example 6: trailing space kept before tab") << raw("127.0.0.1:  1080 \x09/") << true << "1080 ";
    QTest::newRow("no marker") << raw("\x46\x00\x00\x00proxy.example:8080/") << false << "";
    QTest::newRow("other loopback address is no marker") << raw("127.0.0.2:1080/") << false << "";
    QTest::newRow("marker directly followed by slash gives empty port") << raw("127.0.0.1:/") << true << "";
    // Byte 0x31 is the digit "1", so 1080 grows to 10801 before the zero byte's escape ends it.
    QTest::newRow("printable byte after digits belongs to the port") << raw("127.0.0.1:1080\x31\x00zz/") << true
                                                                     << "10801";
    QTest::newRow("first of two markers counts") << raw("127.0.0.1:1111\x00/127.0.0.1:2222/") << true << "1111";
    QTest::newRow("binary header before marker") << raw("\x46\x00\x00\x00\x05\x00\x00\x00\x03\x00\x00\x00\x0e"
                                                        "\x00\x00\x00" "127.0.0.1:10809\x07\x00\x00\x00<local>/")
                                                 << true << "10809";
    QTest::newRow("backslash byte ends the port") << raw("127.0.0.1:80\\81/") << true << "80";
    // As Windows writes it: version, counter and flags, then the proxy text,
    // the bypass list and the script address, each after its length, then
    // what automatic detection keeps. Only a "/" after the marker gives a port.
    const QByteArray proxy = "127.0.0.1:7890";
    const QByteArray bypass = "localhost;127.*;10.*;<local>";
    const auto windowsValue = [&](const QByteArray &script) {
        return raw("\x46\0\0\0\x1c\0\0\0\x0b\0\0\0") + lengthOf(proxy) + proxy + lengthOf(bypass) + bypass + lengthOf(script)
               + script + QByteArray(32, '\0');
    };
    // The bypass list is 28 bytes long, so the byte after the port is 0x1c, whose escape ends the
    // port at 7890. The "/" that is needed comes from the script address.
    QTest::newRow("as Windows writes it, with a script address") << windowsValue("http://wpad.example/proxy.pac") << true
                                                                 << "7890";
    QTest::newRow("as Windows writes it, without a script address") << windowsValue(QByteArray()) << false << "";
    QTest::newRow("empty value") << QByteArray() << false << "";
}

void TestProxyPort::portFromSettings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, found);
    QFETCH(QString, port);

    ConnectionSettingsFixture settings;
    QString error;
    QVERIFY2(settings.set(bytes, &error), qPrintable(error));
    QCOMPARE(readConnectionSettingsValue().value_or(QByteArray("(none)")), bytes);
    const std::optional<QString> result = read_proxy_port();
    QCOMPARE(result.has_value(), found);
    if (found)
        QCOMPARE(*result, port);
}

void TestProxyPort::unreadableSettingsGiveNoPort_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString &kind : ConnectionSettingsFixture::absentKinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestProxyPort::unreadableSettingsGiveNoPort()
{
    QFETCH(QString, kind);
    ConnectionSettingsFixture settings;
    QString error;
    QVERIFY2(settings.makeAbsent(kind, &error), qPrintable(error));
    // Shows that the value itself is absent, so the missing port below is not merely a missing
    // marker.
    QVERIFY(!readConnectionSettingsValue().has_value());
    QVERIFY(!read_proxy_port().has_value());
}

void TestProxyPort::onlyBinaryValuesCount_data()
{
    QTest::addColumn<quint32>("valueType");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("binary data") << quint32(3) << true;
    QTest::newRow("text") << quint32(1) << false;
    QTest::newRow("expandable text") << quint32(2) << false;
    QTest::newRow("32-bit number") << quint32(4) << false;
    QTest::newRow("list of texts") << quint32(7) << false;
    QTest::newRow("64-bit number") << quint32(11) << false;
}

void TestProxyPort::onlyBinaryValuesCount()
{
    QFETCH(quint32, valueType);
    QFETCH(bool, accepted);
    // These bytes would give a port, and they are the same for each type, so only the type number
    // can decide the outcome.
    const QByteArray data = raw("127.0.0.1:1080/");
    const std::optional<QByteArray> value = binaryValueOnly(valueType, data);
    QCOMPARE(value.has_value(), accepted);
    if (accepted)
        QCOMPARE(*value, data);
}

QTEST_APPLESS_MAIN(TestProxyPort)
#include "tst_proxyport.moc"
