// The choosing state: the window opens a modal format dialog per analysed row
// and takes its outcome, also when a second dialog opens above the first.
#include "app/window.h"
#include "support/windowdriver.h"
#include "formats/dialogfixtures.h"
#include "formats/formatdialog.h"
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {
// Nothing listens there: analyses and downloads of these rows fail at once.
QString address(int row) { return QStringLiteral("http://127.0.0.1:9/clip%1").arg(row); }

// Clicks near the left edge, at half height, where the round indicator sits. The default spot, the
// widget's centre, can miss the clickable part of a radio button that is wider than its text.
void clickRadio(QRadioButton *radio)
{
    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(6, radio->height() / 2));
}

// What a test does with a dialog that is open on top.
using Act = std::function<void(FormatDialog *)>;
} // namespace
// The macro has to stand at global scope, so the unnamed namespace is closed before it and opened
// again after it. Without it Act could not be a column of a test table.
Q_DECLARE_METATYPE(Act)
namespace {

// Builds the action without running it; i is copied into the lambda because the click comes later,
// inside the dialog's modal run. i counts from 0.
Act chooseVideoRow(int i)
{
    return [i](FormatDialog *d) {
        clickRadio(d->radioButtonList.at(i));
        QTest::mouseClick(d->pushButton, Qt::LeftButton);
    };
}

// Switches to audio first and then picks the row, since the audio rows have a button list of their
// own.
Act chooseAudioRow(int i)
{
    return [i](FormatDialog *d) {
        clickRadio(d->radioAudio);
        clickRadio(d->radioButtonAudioList.at(i));
        QTest::mouseClick(d->pushButton, Qt::LeftButton);
    };
}

Act closeButton()
{
    return [](FormatDialog *d) { QTest::mouseClick(d->label_close, Qt::LeftButton); };
}

// The key goes to a child of the dialog, not to the dialog itself, so Escape has to work from
// there too.
Act escapeKey()
{
    return [](FormatDialog *d) { QTest::keyClick(d->pushButton, Qt::Key_Escape); };
}

// Ends every dialog still open, so that a failing test cannot hang in exec().
struct Watchdog {
    // Tests declare the guard before the window, so it is destroyed after it. A test that ends
    // sooner takes the timer with it and nothing fires.
    QTimer timer;
    Watchdog()
    {
        timer.setSingleShot(true);
        // A modal exec() still delivers timers, so this runs even while a test is stuck in one or
        // more nested dialogs.
        QObject::connect(&timer, &QTimer::timeout, [] {
            const auto widgets = QApplication::topLevelWidgets();
            for (QWidget *w : widgets)
                if (auto *d = qobject_cast<FormatDialog *>(w); d && d->isVisible())
                    d->formatClose();
        });
        timer.start(20000);
    }
};
} // namespace

// Rows are added as a user would add them, but the successful analysis is a fixture handed
// straight to getVideo(), so no site is needed. Row numbers start at 1 and the window's lists at
// 0: row 2 is found at index 1.
class TestChoice : public QObject {
    Q_OBJECT

    void addRows(Window &w, int count)
    {
        // buttonclicked() takes no argument: the address reaches it through the clipboard, which
        // must be set before each call.
        for (int row = 1; row <= count; ++row) {
            QApplication::clipboard()->setText(address(row));
            w.buttonclicked();
        }
        QCOMPARE(w.listWidget->count(), count);
    }

    // Waits (bounded) until no worker of the window runs any more.
    static bool workersEnded(const Window &w)
    {
        // A single look, without waiting; the bound comes from the QTRY macro around the call,
        // which repeats it while events are handled. Null entries are passed over, and a thread
        // not yet started counts as not ended.
        for (QThread *t : w.thread_pool)
            if (t && !t->isFinished())
                return false;
        return true;
    }

    // Opens the dialog of `row` and acts on it from inside its modal run.
    void openAndAct(Window &w, int row, const MediaInfo &info, const Act &act)
    {
        // Has to be queued before getVideo(), which blocks until the dialog closes. The timer then
        // fires inside the dialog's own event loop, and the check skips the action if no dialog is
        // showing.
        QTimer::singleShot(0, &w, [&w, act] {
            if (w.formatDialog && w.formatDialog->isVisible())
                act(w.formatDialog);
        });
        w.getVideo(fixtures::successForm(info, address(row), row));
    }

private slots:
    void init()
    {
        // Runs before every test and every table row; without it the numbers would go on from the
        // previous window and keys such as thread_pool2 would not match.
        countRowsFromOne();
        FormatDialog::globalPath = QStringLiteral("/tmp/quillow-choice");
    }

    void choiceIsStoredForItsRow()
    {
        Watchdog guard;
        Window w;
        addRows(w, 2);
        const QDateTime before = QDateTime::currentDateTime();
        openAndAct(w, 2, fixtures::webmHeightsWithM4a(), chooseVideoRow(2));
        // Row 1 has no choice yet, so the result must not land there.
        QVERIFY(w.formatVaules1List.at(0).isEmpty());
        const QVariantList stored = w.formatVaules1List.at(1);
        QCOMPARE(stored.size(), 13);
        // The third video row of the fixture, index 2, has the id 243; field 6 below carries the
        // row number.
        QCOMPARE(stored.at(1).toString(), QStringLiteral("243"));
        QCOMPARE(stored.at(6).toInt(), 2);
        QCOMPARE(w.browseFileList.at(1), QStringLiteral("/tmp/quillow-choice"));
        const QString outmlp = w.outmlpList.at(1);
        QVERIFY2(outmlp.startsWith(QStringLiteral("/tmp/quillow-choice/")), qPrintable(outmlp));
        QVERIFY2(outmlp.endsWith(QStringLiteral("_%(title)s.%(ext)s")), qPrintable(outmlp));
        // The folder has 19 characters and the slash one more, so the stamp starts at 20; its
        // pattern is 19 characters long. Another globalPath in init() would need another offset.
        const QString stamp = outmlp.mid(20, 19);
        const QDateTime when = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
        // The stamp has no milliseconds: a choice made at 05.900 reads 05, which is earlier than a
        // start at 05.800. Hence the second of slack.
        QVERIFY2(when.isValid() && when >= before.addSecs(-1), qPrintable(stamp));
        QVERIFY(w.thread_pool.contains(QStringLiteral("thread_pool2")));
        QCOMPARE(Window::globalTemp, 2);
        // Comes before w goes out of scope, because Qt aborts the program when a running QThread
        // is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(workersEnded(w), 60000);
    }

    void dialogRunsModallyAndTracksThePointer()
    {
        Watchdog guard;
        Window w;
        addRows(w, 1);
        bool modal = false, tracking = false;
        // The findings are only recorded here and checked after getVideo(). A QVERIFY failing in
        // the lambda would leave it before formatClose(), with the dialog still open.
        QTimer::singleShot(0, &w, [&] {
            modal = QApplication::activeModalWidget() == w.formatDialog;
            tracking = w.formatDialog->hasMouseTracking();
            w.formatDialog->formatClose();
        });
        w.getVideo(fixtures::successForm(fixtures::webmHeightsWithM4a(), address(1), 1));
        QVERIFY(modal);
        QVERIFY(tracking);
        QTRY_VERIFY_WITH_TIMEOUT(workersEnded(w), 60000);
    }

    void dismissalClosesTheRow_data()
    {
        QTest::addColumn<Act>("act");
        QTest::newRow("close button") << closeButton();
        QTest::newRow("Escape") << escapeKey();
    }

    void dismissalClosesTheRow()
    {
        QFETCH(Act, act);
        Watchdog guard;
        Window w;
        addRows(w, 3);
        openAndAct(w, 2, fixtures::webmHeightsWithM4a(), act);
        // The row is hidden, not removed, so the rows after it keep their index.
        QVERIFY(w.listWidget->item(1)->isHidden());
        QVERIFY(!w.listWidget->item(0)->isHidden());
        QVERIFY(!w.listWidget->item(2)->isHidden());
        QCOMPARE(Window::globalTemp, 2);
        QCOMPARE(w.label->text(), QStringLiteral("Total: 2 video(s)"));
        QVERIFY(w.formatVaules1List.at(1).isEmpty());
        // The exact key is looked up, so an analysis worker under thread_pool_format2 does not
        // count as a download.
        QVERIFY(!w.thread_pool.contains(QStringLiteral("thread_pool2")));
        QTRY_VERIFY_WITH_TIMEOUT(workersEnded(w), 60000);
    }

    void stackedDialogsReachTheirOwnRows_data()
    {
        QTest::addColumn<Act>("lower");
        QTest::addColumn<Act>("upper");
        QTest::addColumn<QString>("lowerId"); // empty: row closed
        QTest::addColumn<QString>("upperId");
        // The columns give the lower dialog first, although two of the row names mention the upper
        // one first.
        QTest::newRow("both download") << chooseVideoRow(2) << chooseAudioRow(2) << "243" << "140";
        QTest::newRow("upper closed, lower downloads") << chooseVideoRow(3) << closeButton() << "278" << "";
        QTest::newRow("upper downloads, lower escaped") << escapeKey() << chooseVideoRow(1) << "" << "302";
    }

    void stackedDialogsReachTheirOwnRows()
    {
        QFETCH(Act, lower);
        QFETCH(Act, upper);
        Watchdog guard;
        Window w;
        addRows(w, 2);
        // These pointers turn null when a dialog is deleted, which the last wait relies on.
        QPointer<FormatDialog> lowerDialog, upperDialog;
        bool lowerAliveAfterUpper = false;
        // The runs are nested: the outer getVideo() opens row 1, this timer fires in its loop and
        // opens row 2, and the inner timer fires in that second loop. So the upper dialog always
        // ends first, and only then does the lower one act.
        QTimer::singleShot(0, &w, [&] {
            // Copied now, because w.formatDialog refers to the newer dialog once the second one
            // opens.
            lowerDialog = w.formatDialog;
            QTimer::singleShot(0, &w, [&] {
                upperDialog = w.formatDialog;
                if (upperDialog && upperDialog != lowerDialog && upperDialog->isVisible())
                    upper(upperDialog);
            });
            // The second analysis succeeds while the first dialog is still open.
            w.getVideo(fixtures::successForm(fixtures::webmHeightsWithM4a(), address(2), 2));
            lowerAliveAfterUpper = lowerDialog && lowerDialog->isVisible();
            if (lowerAliveAfterUpper)
                lower(lowerDialog);
        });
        w.getVideo(fixtures::successForm(fixtures::webmHeightsWithM4a(), address(1), 1));

        QVERIFY(lowerAliveAfterUpper);
        QVERIFY(upperDialog != lowerDialog);
        QFETCH(QString, lowerId);
        QFETCH(QString, upperId);
        const QStringList expected{lowerId, upperId};
        for (int row = 1; row <= 2; ++row) {
            const QVariantList stored = w.formatVaules1List.at(row - 1);
            const bool closed = expected.at(row - 1).isEmpty();
            QCOMPARE(w.listWidget->item(row - 1)->isHidden(), closed);
            QCOMPARE(stored.isEmpty(), closed);
            if (!closed) {
                QCOMPARE(stored.at(1).toString(), expected.at(row - 1));
                // Shows that the choice belongs to this row and not merely to the dialog opened
                // last.
                QCOMPARE(stored.at(6).toInt(), row);
            }
        }
        // One closed row leaves a count of 1; with none closed it stays at 2.
        QCOMPARE(Window::globalTemp, expected.count(QString()) == 1 ? 1 : 2);

        // Both dialogs are released once their runs are over.
        QTRY_VERIFY_WITH_TIMEOUT(!lowerDialog && !upperDialog, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(workersEnded(w), 60000);
    }
};

QTEST_MAIN(TestChoice)
#include "tst_choice.moc"
