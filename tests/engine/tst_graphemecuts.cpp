// Cut points for shortening titles: never inside what a reader sees as one character.
#include "engine/graphemecuts.h"
#include <QtTest>

namespace {
// A code point above U+FFFF takes two QChars, so size() of the text can exceed the number of code
// points given. The expected cuts count code points, which is why the rows are built from them.
QString fromCodePoints(std::initializer_list<char32_t> codePoints)
{
    QString text;
    for (char32_t c : codePoints)
        text += QString::fromUcs4(&c, 1);
    return text;
}
} // namespace

class TestGraphemeCuts : public QObject {
    Q_OBJECT

private slots:
    void cuts_data()
    {
        QTest::addColumn<QString>("text");
        // Both ends count as cuts: "abc" gives 0 to 3, and an empty text gives the single cut 0.
        QTest::addColumn<QList<int>>("cuts"); // in code points

        QTest::newRow("plain letters") << QStringLiteral("abc") << QList<int>{0, 1, 2, 3};
        QTest::newRow("empty") << QString() << QList<int>{0};
        // Flag letters pair up from the start of their run: after 'a' come code points 1-2 and
        // 3-4, so 2 and 4 are no cuts.
        QTest::newRow("two flags keep both their letters")
            << fromCodePoints({'a', 0x1F1EF, 0x1F1F5, 0x1F1EB, 0x1F1F7}) << QList<int>{0, 1, 3, 5};
        QTest::newRow("thumb with its skin tone") << fromCodePoints({'a', 0x1F44D, 0x1F3FD, 'b'}) << QList<int>{0, 1, 3, 4};
        QTest::newRow("family joined by zero-width joiners")
            << fromCodePoints({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, 'x'}) << QList<int>{0, 5, 6};
        QTest::newRow("letter with two combining marks")
            << fromCodePoints({'e', 0x0301, 0x0323, 'f'}) << QList<int>{0, 3, 4};
        QTest::newRow("Korean syllable in jamo") << fromCodePoints({0x1100, 0x1161, 0x11A8, 'k'}) << QList<int>{0, 3, 4};
        QTest::newRow("Devanagari letter and vowel sign") << fromCodePoints({0x0915, 0x093F, 0x0916}) << QList<int>{0, 2, 3};
        // U+20000 is a surrogate pair in UTF-16. Counted in QChars the cuts would be 0, 2, 3.
        QTest::newRow("CJK outside the basic plane") << fromCodePoints({0x20000, 0x4E2D}) << QList<int>{0, 1, 2};
        QTest::newRow("keycap") << fromCodePoints({'1', 0xFE0F, 0x20E3, '2'}) << QList<int>{0, 3, 4};
    }

    void cuts()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, cuts);
        QCOMPARE(graphemeCutsInCodePoints(text), cuts);
    }
};

QTEST_GUILESS_MAIN(TestGraphemeCuts)
#include "tst_graphemecuts.moc"
