// Keyboard paste, drops, several addresses at once and accessible names,
// through the real window offscreen.
#include "app/titlewidget.h"
#include "app/window.h"
#include "engine/mediaengine.h"
#include "formats/dialogfixtures.h"
#include "formats/formatdialog.h"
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
const QString kRefusal = QStringLiteral("No links in clipboard. Please copy a link from the browser address bar and "
                                        "paste it into the program. ");

// Presses OK on the next message box and records what it said.
struct MessageBoxWatcher {
    QString text;
    bool seen = false;
    void arm()
    {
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

void waitForWorkers(Window &w)
{
    for (QThread *worker : w.thread_pool)
        worker->wait(30000);
}

enum Drop { PlainText, PageLink, TwoLinks, File, Image };
} // namespace

Q_DECLARE_METATYPE(Drop)

class TestConveniences : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MediaEngine::startInterpreter(); }
    void init()
    {
        Window::globalRow = 0;
        Window::globalTemp = 0;
    }

    void keyboardPaste_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("rows");
        const QKeySequence ctrlV(Qt::CTRL | Qt::Key_V);
        const QKeySequence shiftInsert(Qt::SHIFT | Qt::Key_Insert);
        const QString sentence = QStringLiteral("Look at\n") + kA + QStringLiteral("\nplease");
        QTest::newRow("Ctrl+V takes an address whole") << ctrlV << " " + kA << QStringList{" " + kA};
        QTest::newRow("Shift+Insert takes an address whole") << shiftInsert << kA << QStringList{kA};
        QTest::newRow("Ctrl+V refuses text without http with the paste message")
            << ctrlV << QStringLiteral("HTTP://x") << QStringList();
        QTest::newRow("Shift+Insert refuses an empty clipboard") << shiftInsert << QString() << QStringList();
        QTest::newRow("Ctrl+V of three addresses one a line gives three rows in order")
            << ctrlV << kA + "\r\n" + kB + "\r\n\r\n" + kC + "\r\n" << QStringList{kA, kB, kC};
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
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QApplication::clipboard()->setText(clipboard);
        MessageBoxWatcher box;
        if (rows.isEmpty())
            box.arm();
        QTest::keySequence(&w, keys);

        QCOMPARE(box.seen, rows.isEmpty());
        if (box.seen)
            QCOMPARE(box.text, kRefusal);
        QCOMPARE(w.url_list, rows);
        QCOMPARE(w.listWidget->count(), rows.size());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(w.retryList.at(i)->objectName(), QString::number(i + 1));
        QCOMPARE(Window::globalTemp, rows.size());
        QCOMPARE(w.label->text(), QStringLiteral("Total: %1 video(s)").arg(rows.size()));
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        waitForWorkers(w);
    }

    void pasteButtonKeepsSeveralAddressesWhole()
    {
        // The button's rule is unchanged: the whole text is one address.
        Window w;
        const QString two = kA + "\n" + kB;
        QApplication::clipboard()->setText(two);
        w.pushButton->click();
        QCOMPARE(w.url_list, QStringList{two});
        waitForWorkers(w);
    }

    void drop_data()
    {
        QTest::addColumn<Drop>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("an address from the address bar") << PlainText << kA << true << QStringList{kA};
        QTest::newRow("addresses one a line") << PlainText << kA + "\n" + kB << true << QStringList{kA, kB};
        QTest::newRow("text without an address gets the paste message")
            << PlainText << QStringLiteral("just words") << true << QStringList();
        QTest::newRow("a link from a page, with its text") << PageLink << kB << true << QStringList{kB};
        QTest::newRow("two links") << TwoLinks << QString() << true << QStringList{kA, kC};
        QTest::newRow("a file is refused by the cursor") << File << QString() << false << QStringList();
        QTest::newRow("an image is refused by the cursor") << Image << QString() << false << QStringList();
    }

    void drop()
    {
        QFETCH(Drop, kind);
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(QStringList, rows);
        Window w;
        w.show();
        QApplication::clipboard()->setText(QStringLiteral("clipboard stays"));

        QMimeData data;
        switch (kind) {
        case PlainText:
            data.setText(text);
            break;
        case PageLink:
            data.setUrls({QUrl(text)});
            data.setText(QStringLiteral("the link's words"));
            break;
        case TwoLinks:
            data.setUrls({QUrl(kA), QUrl(kC)});
            break;
        case File:
            // File managers put the path beside the file's link.
            data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/clip.mp4"))});
            data.setText(QStringLiteral("http-clip.mp4"));
            break;
        case Image:
            data.setImageData(QImage(8, 8, QImage::Format_RGB32));
            break;
        }
        // Into the job list, as a user would drop it; the window takes it from there.
        QWidget *target = w.listWidget->viewport();
        const QPoint at(200, 200);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), taken);
        MessageBoxWatcher box;
        if (taken) {
            QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QVERIFY(move.isAccepted());
            QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            QVERIFY(drop.isAccepted());
            // The text is taken once the drop is over.
            if (rows.isEmpty())
                box.arm();
            QTRY_COMPARE(Window::globalRow + int(box.seen), std::max(int(rows.size()), 1));
        }
        QCOMPARE(box.seen, taken && rows.isEmpty());
        if (box.seen)
            QCOMPARE(box.text, kRefusal);
        QCOMPARE(w.url_list, rows);
        QCOMPARE(Window::globalRow, rows.size());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("clipboard stays"));
        waitForWorkers(w);
    }

    void noDropWhileADialogIsOpen()
    {
        Window w;
        w.show();
        QMimeData data;
        data.setText(kA);
        bool accepted = true;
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
        waitForWorkers(w);

        // All three analyses succeed at once; the dialogs must not stack.
        const MediaInfo info = fixtures::webmHeightsWithM4a();
        const QStringList addresses{kA, kB, kC};
        for (int row = 1; row <= 3; ++row) {
            QMetaObject::invokeMethod(
                &w, [&w, info, row, addresses] { w.getVideo(fixtures::successForm(info, addresses[row - 1], row)); },
                Qt::QueuedConnection);
        }
        int mostAtOnce = 0;
        QList<int> closedInTurn;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, [&] {
            QList<FormatDialog *> open;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<FormatDialog *>(top); dialog && dialog->isVisible())
                    open.append(dialog);
            }
            mostAtOnce = std::max(mostAtOnce, int(open.size()));
            if (open.size() != 1)
                return;
            open.first()->label_close->click();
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
        QCOMPARE(w.label->text(), QStringLiteral("Total: 0 video(s)"));
    }

    void handedOverAddressesBecomeRowsAndBringTheWindowBack()
    {
        Window w;
        w.showMinimized();
        w.handOver({kA, QStringLiteral("--verbose"), kB});
        QCOMPARE(w.url_list, (QStringList{kA, kB}));
        QVERIFY(!w.isMinimized());
        QVERIFY(w.isVisible());
        waitForWorkers(w);
    }

    void accessibleNames_data()
    {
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
        FormatDialog dialog(info, kA, 1, EngineInstance::fromMediaInfo(info));
        const QMap<QString, QPushButton *> controls{
            {"pause", w.buttonList.at(0)},   {"resume", w.startList.at(0)},  {"retry", w.retryList.at(0)},
            {"close", w.closeList.at(0)},    {"browse", w.browseList.at(0)}, {"menu", w.title->label_3},
            {"minimise", w.title->label_4}, {"quit", w.title->label_5},     {"dialog", dialog.label_close}};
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
