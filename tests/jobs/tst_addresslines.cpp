/*
 * Checks three functions that find web addresses: addressLines() in a pasted text, isWebAddress()
 * for one string and commandLineAddresses() in the program's arguments. Each test slot has a
 * partner ending in _data that fills a table, and Qt Test runs the slot once per table row,
 * fetching the columns by name. The functions differ in strictness: one bad line empties the whole
 * result of addressLines(), while commandLineAddresses() drops just the bad argument.
 */
#include "jobs/addresslines.h"
#include <QtTest>

class TestAddressLines : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("addresses");
        const QString a = QStringLiteral("http://127.0.0.1:9/a");
        // The query holds http a second time, yet the line still counts as one address.
        const QString b = QStringLiteral("https://127.0.0.1:9/b?list=1&t=http");
        QTest::newRow("two lines, one address each, in order") << a + "\n" + b << QStringList{a, b};
        QTest::newRow("blank lines, blanks around and CRLF are passed over")
            << "\r\n  " + a + " \r\n\r\n\t" + b + "\r\n" << QStringList{a, b};
        QTest::newRow("old Mac line ends") << a + "\r" + b << QStringList{a, b};
        QTest::newRow("the same address twice gives two rows") << a + "\n" + a << QStringList{a, a};
        // An empty result also covers a single address: a list comes back only from two addresses
        // on.
        QTest::newRow("one address stays with the single rule") << a + "\n\n" << QStringList();
        // One line that is no address turns the whole text down, so the two good ones are not
        // returned either.
        QTest::newRow("a line of prose among addresses") << a + "\nsee this\n" + b << QStringList();
        QTest::newRow("two addresses on one line") << a + " " + b + "\n" + a << QStringList();
        QTest::newRow("a line that only mentions http") << a + "\nmy http://x" << QStringList();
        // Case matters here, whereas isWebAddress() accepts a capital scheme.
        QTest::newRow("capital HTTP does not start an address") << a + "\nHTTP://127.0.0.1:9/c" << QStringList();
        QTest::newRow("empty text") << QString() << QStringList();
    }

    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, addresses);
        QCOMPARE(addressLines(text), addresses);
    }

    // What may arrive without the user's paste: only http(s) with a host.
    void webAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("web");
        QTest::newRow("http") << "http://127.0.0.1:9/watch?v=a" << true;
        QTest::newRow("https with a name") << "https://video.example/watch?v=a" << true;
        QTest::newRow("capital scheme") << "HTTPS://video.example/a" << true;
        QTest::newRow("ftp naming http in its path") << "ftp://h/http.mp4" << false;
        QTest::newRow("a file naming http") << "file:///x/http.txt" << false;
        // The third slash already starts the path, which leaves the host empty.
        QTest::newRow("http without a host") << "http:///x" << false;
        QTest::newRow("scheme only") << "https://" << false;
        QTest::newRow("no scheme") << "video.example/http" << false;
        QTest::newRow("words around an address") << "see http://127.0.0.1:9/a" << false;
        // Nothing is trimmed: the trailing blank alone makes the answer false, though
        // addressLines() passes over blanks around a line.
        QTest::newRow("a blank after it") << "http://127.0.0.1:9/a " << false;
        QTest::newRow("javascript naming http") << "javascript:alert('http://x')" << false;
        QTest::newRow("empty") << "" << false;
    }

    void webAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, web);
        QCOMPARE(isWebAddress(text), web);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("program name only") << QStringList{"quillow"} << QStringList();
        QTest::newRow("addresses in order")
            << QStringList{"quillow", "http://127.0.0.1:9/a", "https://127.0.0.1:9/b"}
            << QStringList{"http://127.0.0.1:9/a", "https://127.0.0.1:9/b"};
        QTest::newRow("the program's own path is no address, whatever it holds")
            << QStringList{"/opt/http/quillow", "file:///home/u/clip.mp4", "http://127.0.0.1:9/a"}
            << QStringList{"http://127.0.0.1:9/a"};
        // Four arguments follow the program name and one is kept; http inside a path or an option
        // does not count.
        QTest::newRow("other schemes that name http are passed over")
            << QStringList{"quillow", "ftp://h/http.mp4", "file:///x/http.txt", "https://127.0.0.1:9/b", "--http"}
            << QStringList{"https://127.0.0.1:9/b"};
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, addresses);
        QCOMPARE(commandLineAddresses(arguments), addresses);
    }
};

// No application object is created, so the tested functions have to work without one.
QTEST_APPLESS_MAIN(TestAddressLines)
#include "tst_addresslines.moc"
