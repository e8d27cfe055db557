// Keyboard paste, drops, several addresses at once and accessible names,
// through the real window offscreen.
#include "app/titlewidget.h"
#include "app/window.h"
#include "engine/mediaengine.h"
#include "formats/dialogfixtures.h"
#include "formats/formatdialog.h"
#include "support/windowdriver.h"
#include <QAccessible>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

namespace {
// Addresses only ever point at a closed loopback port.
const QString kA = QStringLiteral("http://127.0.0.1:9/watch?v=a");
const QString kB = QStringLiteral("https://127.0.0.1:9/watch?v=b");
const QString kC = QStringLiteral("http://127.0.0.1:9/watch?v=c");
// Compared character for character with the box's text, so the space at the end counts.
const QString kRefusal = QStringLiteral("No links in clipboard. Please copy a link from the browser address bar and "
                                        "paste it into the program. ");

// Presses OK on the next message box and records what it said.
struct MessageBoxWatcher {
    QString text;
    // Stays false when no message box was open at the moment of the check.
    bool seen = false;
    void arm()
    {
        // A modal box blocks the code that opens it, so arm() has to be called before that code.
        // The timer then fires inside the box's own event loop. It looks once and does not try
        // again, and it holds a bare pointer to this watcher, which therefore has to outlive it.
        QTimer::singleShot(0, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = true;
            text = box->text();
            box->accept();
        });
    }
};

// What a drag carries: text alone, one link with different text beside it, links alone, a local
// file's link with text, bare image data, or a picture together with its link and address.
enum Drop { PlainText, PageLink, Links, File, Image, PagePicture };

// Counts how often the window reads what is dragged over it.
class CountingMimeData : public QMimeData {
public:
    // Mutable because Qt asks for the data through a const method.
    mutable int reads = 0;

protected:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // text(), urls(), imageData() and data() all end up here, so whichever of them the window uses
    // is counted. Asking which formats are present is not. The type parameter changed between Qt 5
    // and Qt 6, and with the wrong one the method would not override anything.
    QVariant retrieveData(const QString &format, QMetaType type) const override
#else
    QVariant retrieveData(const QString &format, QVariant::Type type) const override
#endif
    {
        ++reads;
        return QMimeData::retrieveData(format, type);
    }
};
} // namespace

// Lets a Drop travel through the test table as a QVariant, for addColumn and QFETCH.
Q_DECLARE_METATYPE(Drop)

class TestConveniences : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MediaEngine::startInterpreter(); }
    void init()
    {
        // Row numbers come from static counters that outlive a window. The tests expect the first
        // row to be 1 and compare the counters with the rows of a single window, so every test has
        // to begin from the same count.
        countRowsFromOne();
    }

    void keyboardPaste_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("rows");
        const QKeySequence ctrlV(Qt::CTRL | Qt::Key_V);
        const QKeySequence shiftInsert(Qt::SHIFT | Qt::Key_Insert);
        const QString sentence = QStringLiteral("Look at\n") + kA + QStringLiteral("\nplease");
        // The space in front of the address must still be there in the row: a text that gives one
        // row is not trimmed.
        QTest::newRow("Ctrl+V takes an address whole") << ctrlV << " " + kA << QStringList{" " + kA};
        QTest::newRow("Shift+Insert takes an address whole") << shiftInsert << kA << QStringList{kA};
        QTest::newRow("Ctrl+V refuses text without http with the paste message")
            << ctrlV << QStringLiteral("HTTP://x") << QStringList();
        QTest::newRow("Shift+Insert refuses an empty clipboard") << shiftInsert << QString() << QStringList();
        // Windows line ends and the blank line between the second and third address must leave no
        // trace: four line breaks, three rows.
        QTest::newRow("Ctrl+V of three addresses one a line gives three rows in order")
            << ctrlV << kA + "\r\n" + kB + "\r\n\r\n" + kC + "\r\n" << QStringList{kA, kB, kC};
        // The text is split only when its lines are addresses. Here the first and last are words,
        // so the three lines stay together as one row, line breaks included.
        QTest::newRow("Shift+Insert of prose around an address keeps it whole as one row")
            << shiftInsert << sentence << QStringList{sentence};
    }

    void keyboardPaste()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, clipboard);
        QFETCH(QStringList, rows);
        Window w;
        w.show();
        // Shortcuts go to the active window, so the keys would be lost if they were sent before
        // the window is active.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QApplication::clipboard()->setText(clipboard);
        MessageBoxWatcher box;
        // A refusal opens a modal box inside keySequence, which does not return until the box is
        // closed. The watcher is therefore armed beforehand, and the checks below run after the
        // box has gone.
        if (rows.isEmpty())
            box.arm();
        QTest::keySequence(&w, keys);

        QCOMPARE(box.seen, rows.isEmpty());
        if (box.seen)
            QCOMPARE(box.text, kRefusal);
        QCOMPARE(w.url_list, rows);
        QCOMPARE(w.listWidget->count(), rows.size());
        // A row's buttons carry the row number as their object name, counted from 1, while the
        // lists count from 0: the button at index 2 is named "3".
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(w.retryList.at(i)->objectName(), QString::number(i + 1));
        QCOMPARE(Window::globalTemp, rows.size());
        QCOMPARE(w.label->text(), QStringLiteral("Total: %1 video(s)").arg(rows.size()));
        // Pasting, whether taken or refused, leaves the clipboard as it was.
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        waitForWorkers(w);
    }

    void pasteButtonKeepsSeveralAddressesWhole()
    {
        // The button's rule is unchanged: the whole text is one address.
        Window w;
        // The same kind of text pasted by keyboard gives two rows; here url_list must hold a
        // single entry with the line break in it.
        const QString two = kA + "\n" + kB;
        QApplication::clipboard()->setText(two);
        w.pushButton->click();
        QCOMPARE(w.url_list, QStringList{two});
        waitForWorkers(w);
    }

    void drop_data()
    {
        QTest::addColumn<Drop>("kind");
        QTest::addColumn<QString>("text"); // the text, or the links one a line
        QTest::addColumn<QStringList>("rows"); // empty: refused at the cursor
        // The escapes must reach the row as they are: decoding %2F would put a real slash into the
        // query, and decoding %20 would put a space into the address.
        const QString spaced = QStringLiteral("http://127.0.0.1:9/watch%20later?v=a%2Fb");
        QTest::newRow("an address from the address bar") << PlainText << kA << QStringList{kA};
        QTest::newRow("addresses one a line") << PlainText << kA + "\n" + kB << QStringList{kA, kB};
        QTest::newRow("plain text without an address") << PlainText << QStringLiteral("just words") << QStringList();
        // Text that merely contains http somewhere is not enough for a drop; it has to be a web
        // address itself.
        QTest::newRow("text of an ftp address naming http") << PlainText << QStringLiteral("ftp://h/http.mp4") << QStringList();
        QTest::newRow("text of a file address naming http") << PlainText << QStringLiteral("file:///x/http.txt")
                                                            << QStringList();
        // Stricter than the keyboard paste, which takes words around an address as one row.
        QTest::newRow("words around an address") << PlainText << QStringLiteral("see ") + kA << QStringList();
        // The scheme is right but there is no server to ask, so the link is refused.
        QTest::newRow("a web link without a host") << Links << QStringLiteral("http:///clip.mp4") << QStringList();
        QTest::newRow("a link from a page, with its text") << PageLink << kB << QStringList{kB};
        QTest::newRow("two links") << Links << kA + "\n" + kC << QStringList{kA, kC};
        QTest::newRow("two links, one with %20, stay two rows and encoded")
            << Links << spaced + "\n" + kC << QStringList{spaced, kC};
        QTest::newRow("a picture dragged from a page") << PagePicture << QStringLiteral("http://127.0.0.1:9/cat.jpg")
                                                       << QStringList();
        // One link of another kind refuses the whole drop. In the next row the web link comes
        // first and still gives no row.
        QTest::newRow("an sftp link") << Links << QStringLiteral("sftp://127.0.0.1/clip.mp4") << QStringList();
        QTest::newRow("an smb link beside a web link")
            << Links << kA + QStringLiteral("\nsmb://127.0.0.1/share/clip.mp4") << QStringList();
        QTest::newRow("a file") << File << QString() << QStringList();
        QTest::newRow("an image") << Image << QString() << QStringList();
    }

    void drop()
    {
        QFETCH(Drop, kind);
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        // A data row that expects no rows expects a refusal at every stage: entering, moving and
        // dropping.
        const bool taken = !rows.isEmpty();
        Window w;
        w.show();
        QApplication::clipboard()->setText(QStringLiteral("clipboard stays"));

        CountingMimeData data;
        switch (kind) {
        case PlainText:
            data.setText(text);
            break;
        case PageLink:
            // The text beside the link is no address, so the row can only come from the link.
            data.setUrls({QUrl(text)});
            data.setText(QStringLiteral("the link's words"));
            break;
        case Links: {
            QList<QUrl> urls;
            // Reads each link as already encoded, the form a drag delivers, so %20 and %2F stay
            // escapes.
            for (const QString &link : text.split(QLatin1Char('\n')))
                urls.append(QUrl::fromEncoded(link.toUtf8()));
            data.setUrls(urls);
            break;
        }
        case File:
            // File managers put the path beside the file's link.
            data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/clip.mp4"))});
            // The name begins with http on purpose: a window that judged by the text rather than
            // the link would take this drop.
            data.setText(QStringLiteral("http-clip.mp4"));
            break;
        case Image:
            data.setImageData(QImage(8, 8, QImage::Format_RGB32));
            break;
        case PagePicture:
            // A browser gives the picture itself and a link to it.
            data.setImageData(QImage(8, 8, QImage::Format_RGB32));
            data.setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
            data.setUrls({QUrl(text)});
            data.setText(text);
            break;
        }
        // Into the job list, as a user would drop it; the window takes it from there.
        QWidget *target = w.listWidget->viewport();
        // Any point inside the list will do; the moves below wander from (200, 200) to (219, 219).
        const QPoint at(200, 200);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers the event before it returns, so the answer can be read from the event
        // straight away.
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), taken);
        // Reading is allowed while the drag enters. From here on the number must not grow, neither
        // during the moves nor at the drop, which the window has to settle with what it learned on
        // entering.
        const int readsOnEntering = data.reads;
        // The cursor's answer on every move, without reading the payload again.
        for (int step = 0; step < 20; ++step) {
            QDragMoveEvent move(at + QPoint(step, step), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                                Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QCOMPARE(move.isAccepted(), taken);
        }
        MessageBoxWatcher box;
        // Armed before the drop, because a box opened by it would block the test. If none is open
        // when the event loop next runs, the watcher does nothing.
        box.arm();
        QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QCOMPARE(drop.isAccepted(), taken);
        QCOMPARE(data.reads, readsOnEntering);
        // The text is taken once the drop is over.
        QTRY_COMPARE(Window::globalRow, int(rows.size()));
        // For a refused drop the count is already 0 and the line above passes at once. The pause
        // gives a late row or message box time to show itself.
        QTest::qWait(50);
        // A refused drop says nothing about the clipboard.
        QVERIFY(!box.seen);
        QCOMPARE(w.url_list, rows);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("clipboard stays"));
        waitForWorkers(w);
    }

    void noDropWhileADialogIsOpen()
    {
        Window w;
        w.show();
        QMimeData data;
        data.setText(kA);
        // Starts as true, so the test fails if the timer's code never gets to set it.
        bool accepted = true;
        // Runs inside modal.exec() below, the one moment when a dialog is open. It also has to
        // close that dialog, or exec() would not return. The locals taken by reference are still
        // alive, since the test is waiting in exec().
        QTimer::singleShot(0, [&] {
            QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w.listWidget->viewport(), &enter);
            accepted = enter.isAccepted();
            QApplication::activeModalWidget()->close();
        });
        QDialog modal(&w);
        modal.exec();
        QVERIFY(!accepted);
        QVERIFY(w.url_list.isEmpty());
    }

    void batchDialogsComeOneAfterAnother()
    {
        Window w;
        w.show();
        w.takeText(kA + "\n" + kB + "\n" + kC);
        QCOMPARE(w.url_list, (QStringList{kA, kB, kC}));
        // The real analyses fail against the closed port. They have to be over before made-up
        // successes are handed in for the same rows.
        waitForWorkers(w);

        // All three analyses succeed at once; the dialogs must not stack.
        const MediaInfo info = fixtures::webmHeightsWithM4a();
        const QStringList addresses{kA, kB, kC};
        for (int row = 1; row <= 3; ++row) {
            // Queued, so all three results are waiting before the first is handled. Those of rows
            // 2 and 3 are then delivered while row 1's dialog runs its event loop, which is the
            // moment when dialogs could stack.
            QMetaObject::invokeMethod(
                &w, [&w, info, row, addresses] { w.getVideo(fixtures::successForm(info, addresses[row - 1], row)); },
                Qt::QueuedConnection);
        }
        int mostAtOnce = 0;
        QList<int> closedInTurn;
        QTimer closer;
        closer.setInterval(20);
        // Looks at the screen every 20 ms and closes a dialog when exactly one is open. With two
        // or more it closes nothing, so stacked dialogs show up both in mostAtOnce and as a
        // timeout.
        connect(&closer, &QTimer::timeout, [&] {
            const QList<FormatDialog *> open = visibleFormatDialogs();
            mostAtOnce = std::max(mostAtOnce, int(open.size()));
            if (open.size() != 1)
                return;
            open.first()->label_close->click();
            // A dialog does not say here which row it belongs to; the row that has become hidden
            // after the click tells. Rows noted earlier are skipped, so the list grows 1, then 1
            // 2, then 1 2 3.
            for (int row = 1; row <= 3; ++row) {
                if (w.listWidget->item(row - 1)->isHidden() && !closedInTurn.contains(row))
                    closedInTurn.append(row);
            }
        });
        closer.start();
        QTRY_COMPARE_WITH_TIMEOUT(closedInTurn.size(), 3, 10000);
        closer.stop();
        QCOMPARE(mostAtOnce, 1);
        QCOMPARE(closedInTurn, (QList<int>{1, 2, 3}));
        // Closing a dialog takes its row out of the total, although the hidden items remain in the
        // list widget.
        QCOMPARE(w.label->text(), QStringLiteral("Total: 0 video(s)"));
    }

    void batchDialogsKeepTheirOrder()
    {
        // Row 3's dialog waits behind row 1's. Row 2 succeeds just as row 1's
        // dialog ends, before the next one opens: it still comes after row 3.
        Window w;
        w.show();
        w.takeText(kA + "\n" + kB + "\n" + kC);
        waitForWorkers(w);
        // Index 2 is row 3. Its real failure must be on display first, or it could arrive in the
        // middle of the made-up results.
        QTRY_COMPARE(w.lable7List.at(2)->text(), QStringLiteral("Analysis Failed."));
        const MediaInfo info = fixtures::webmHeightsWithM4a();
        const QStringList addresses{kA, kB, kC};
        // Holds its own copies of the media info and addresses, so the timers below can each carry
        // it along; the window is shared by reference.
        auto succeed = [&w, info, addresses](int row) {
            w.getVideo(fixtures::successForm(info, addresses[row - 1], row));
        };
        QList<int> closedInTurn; // each dialog's close button hides its row
        bool rowTwoSent = false;
        QTimer closer;
        closer.setInterval(30);
        connect(&closer, &QTimer::timeout, [&] {
            const QList<FormatDialog *> dialogs = visibleFormatDialogs();
            FormatDialog *open = dialogs.value(dialogs.size() - 1); // none when the list is empty
            if (!open)
                return;
            // Sends row 2's result once, at the first dialog found open. The timer is started
            // before the click below, so it comes due ahead of whatever the closing dialog
            // schedules.
            if (!rowTwoSent) {
                // Queued before the dialog's end schedules the next one.
                rowTwoSent = true;
                QTimer::singleShot(0, &w, [succeed] { succeed(2); });
            }
            open->label_close->click();
            for (int r = 1; r <= 3; ++r) {
                if (w.listWidget->item(r - 1)->isHidden() && !closedInTurn.contains(r))
                    closedInTurn.append(r);
            }
        });
        // Row 1's dialog runs its own event loop: everything else is timed.
        QTimer::singleShot(0, &w, [succeed] { succeed(1); });
        // Arrives while row 1's dialog is open and has to wait its turn.
        QTimer::singleShot(10, &w, [succeed] { succeed(3); });
        // The first look comes about 330 ms in, when the results of rows 1 and 3 have both been
        // handed over. Started earlier, it might close row 1's dialog before row 3 is waiting.
        // QTimer::start has two forms, so the one without arguments is picked by hand.
        QTimer::singleShot(300, &closer, qOverload<>(&QTimer::start));
        QTRY_COMPARE_WITH_TIMEOUT(closedInTurn.size(), 3, 10000);
        closer.stop();
        // The order in which the results arrived, not the order of the rows.
        QCOMPARE(closedInTurn, (QList<int>{1, 3, 2}));
    }

    void manyLinksAreAskedAboutOnce_data()
    {
        QTest::addColumn<int>("links");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("rows");
        // The limit itself is still free: 50 links pass without a question and 51 bring one up.
        // There accept is not used.
        QTest::newRow("50: no question") << 50 << false << 50;
        QTest::newRow("51, taken") << 51 << true << 51;
        // Cancelling drops all the links; the first 50 are not kept.
        QTest::newRow("51, cancelled") << 51 << false << 0;
    }

    void manyLinksAreAskedAboutOnce()
    {
        QFETCH(int, links);
        QFETCH(bool, accept);
        QFETCH(int, rows);
        Window w;
        w.show();
        QStringList lines;
        for (int i = 0; i < links; ++i)
            lines.append(QStringLiteral("http://127.0.0.1:9/watch?v=%1").arg(i));
        QStringList asked;
        {
            // The answerer lives just for this block, around the call that may ask. What it was
            // asked is copied out before it goes away.
            MessageBoxAnswerer answer(accept);
            w.takeText(lines.join(QLatin1Char('\n')));
            asked = answer.asked;
        }
        QCOMPARE(asked.size(), links > 50 ? 1 : 0);
        // The question has to name the number of links, so the user knows what is being agreed to.
        for (const QString &question : asked)
            QVERIFY(question.contains(QString::number(links)));
        QCOMPARE(w.url_list.size(), rows);
        QCOMPARE(w.label->text(), QStringLiteral("Total: %1 video(s)").arg(rows));
        // Rows beyond the first few wait in the Analyzing look, and can be closed.
        if (rows > 3) {
            QCOMPARE(w.lable7List.last()->text(), QStringLiteral("Analyzing..."));
            QVERIFY(w.closeList.last()->isVisibleTo(&w));
            // With 51 rows this closes rows 4 to 51, at indexes 3 to 50. No events are handled
            // between the clicks, so no waiting analysis can start halfway through.
            for (int row = 4; row <= rows; ++row)
                w.closeList.at(row - 1)->click();
        }
        // Closed while waiting: their analyses never start, even once the
        // first ones have given their results.
        for (int row = 1; row <= std::min(rows, 3); ++row)
            QTRY_COMPARE_WITH_TIMEOUT(w.lable7List.at(row - 1)->text(), QStringLiteral("Analysis Failed."), 30000);
        // A result from one of the first three could start the next in line; the pause gives such
        // a start time to happen before the check.
        QTest::qWait(200);
        // An analysis is listed in thread_pool under its row number, so row 4 would show up as
        // "thread_pool_format4".
        for (int row = 4; row <= rows; ++row)
            QVERIFY2(!w.thread_pool.contains(QStringLiteral("thread_pool_format%1").arg(row)),
                     qPrintable(QStringLiteral("row %1 was analysed after being closed").arg(row)));
        waitForWorkers(w);
    }

    void handedOverAddressesBecomeRowsAndBringTheWindowBack()
    {
        Window w;
        w.showMinimized();
        // The list may hold program options as well; "--verbose" must not become a row, and the
        // two addresses keep their order.
        w.handOver({kA, QStringLiteral("--verbose"), kB});
        QCOMPARE(w.url_list, (QStringList{kA, kB}));
        QVERIFY(!w.isMinimized());
        QVERIFY(w.isVisible());
        waitForWorkers(w);
    }

    void accessibleNames_data()
    {
        // A key into the map of buttons in accessibleNames(), not text found on the button.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("row pause") << "pause" << "Pause download";
        QTest::newRow("row resume") << "resume" << "Resume download";
        QTest::newRow("row retry") << "retry" << "Retry";
        QTest::newRow("row close") << "close" << "Close row";
        QTest::newRow("row open folder") << "browse" << "Open folder";
        QTest::newRow("title bar menu") << "menu" << "Help menu";
        QTest::newRow("title bar minimise") << "minimise" << "Minimize";
        QTest::newRow("title bar close") << "quit" << "Close";
        QTest::newRow("dialog close") << "dialog" << "Close";
    }

    void accessibleNames()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        Window w;
        w.takeText(kA);
        const MediaInfo info = fixtures::webmHeightsWithM4a();
        // Built but not shown: its close button exists as soon as the dialog does.
        FormatDialog dialog(info, kA, 1, EngineInstance::fromMediaInfo(info));
        const QMap<QString, QPushButton *> controls{
            {"pause", w.buttonList.at(0)},   {"resume", w.startList.at(0)},  {"retry", w.retryList.at(0)},
            {"close", w.closeList.at(0)},    {"browse", w.browseList.at(0)}, {"menu", w.title->label_3},
            {"minimise", w.title->label_4}, {"quit", w.title->label_5},     {"dialog", dialog.label_close}};
        // A control name missing from the map gives a null pointer, which the next line reports
        // instead of crashing later.
        QPushButton *button = controls.value(control);
        QVERIFY(button);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QVERIFY(button->text().isEmpty()); // still only the image shows
        waitForWorkers(w);
    }
};

QTEST_MAIN(TestConveniences)
#include "tst_conveniences.moc"
