#include "jobs/outputtemplate.h"
#include <QLocale>
#include <QThread>
#include <QMutex>
#include <QSet>
#include <QtTest>

namespace {
QDateTime at(int second)
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, second));
}
} // namespace

// Templates are unique for the whole run, so every case uses its own folder.
class TestOutputTemplate : public QObject {
    Q_OBJECT
private slots:
    void form()
    {
        QCOMPARE(outputTemplate("D:/Videos", at(9)), QStringLiteral("D:/Videos/2024-03-05-14-07-09_%(title)s.%(ext)s"));
    }

    // Run under an Arabic locale (tests/CMakeLists.txt): its digits never reach a name.
    void digitsAreLatinInEveryLocale()
    {
        // The test scripts generate ar_EG.UTF-8 and CTest sets it: without
        // it this test would prove nothing, so it fails rather than skip.
        QVERIFY2(QLocale::system().toString(7) != QLatin1String("7"),
                 "run under a locale with digits of its own: LC_ALL=ar_EG.UTF-8 (scripts/common.sh generates it)");
        QCOMPARE(outputTemplate("/e", at(9)), QStringLiteral("/e/2024-03-05-14-07-09_%(title)s.%(ext)s"));
    }

    void sameSecondSameFolderIsMadeUnique()
    {
        QCOMPARE(outputTemplate("/a", at(9)), QStringLiteral("/a/2024-03-05-14-07-09_%(title)s.%(ext)s"));
        QCOMPARE(outputTemplate("/a", at(9)), QStringLiteral("/a/2024-03-05-14-07-09-2_%(title)s.%(ext)s"));
        QCOMPARE(outputTemplate("/a/", at(9)), QStringLiteral("/a//2024-03-05-14-07-09-3_%(title)s.%(ext)s"));
    }

    void otherSecondOrFolderIsLeftAlone()
    {
        QCOMPARE(outputTemplate("/b", at(9)), QStringLiteral("/b/2024-03-05-14-07-09_%(title)s.%(ext)s"));
        QCOMPARE(outputTemplate("/b", at(10)), QStringLiteral("/b/2024-03-05-14-07-10_%(title)s.%(ext)s"));
        QCOMPARE(outputTemplate("/c", at(9)), QStringLiteral("/c/2024-03-05-14-07-09_%(title)s.%(ext)s"));
    }

    void uniqueAcrossThreads()
    {
        QMutex lock;
        QSet<QString> made;
        QList<QThread *> threads;
        for (int t = 0; t < 8; ++t) {
            threads << QThread::create([&] {
                for (int i = 0; i < 8; ++i) {
                    const QString name = outputTemplate("/d", at(1));
                    QMutexLocker locker(&lock);
                    made.insert(name);
                }
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(10000));
            delete thread;
        }
        QCOMPARE(made.size(), 64);
    }
};

QTEST_APPLESS_MAIN(TestOutputTemplate)
#include "tst_outputtemplate.moc"
