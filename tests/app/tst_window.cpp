/*
 * Tests the main window by putting text on the clipboard, calling buttonclicked and reading the
 * state it leaves. An accepted paste adds one row: an item in listWidget, one entry in each of
 * several parallel lists and a worker in thread_pool. Lists count from 0 but rows and their object
 * names from 1, so row 1 is at(0). The row counters are static and outlive a window, which is why
 * init resets them before each test. Tests that paste an address call waitForWorkers while the
 * window still exists. Dragging is tested apart, with hand-made mouse events.
 */
#include "analysis/formatthread.h"
#include "app/untitled.h"
#include "app/window.h"
#include "support/windowdriver.h"
#include "engine/mediaengine.h"
#include <QClipboard>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

namespace {
// Addresses only ever point at a closed loopback port.
const QString kAddress = QStringLiteral("http://127.0.0.1:9/watch?v=1");

void setClipboard(const QVariant &content)
{
    QClipboard *clipboard = QApplication::clipboard();
    // An invalid QVariant asks for a clipboard without text. QVariant(QString()) is valid, so it
    // goes on to setText and gives an empty text, which is a different case.
    if (!content.isValid()) {
        clipboard->setMimeData(new QMimeData); // holds no text at all
        return;
    }
    clipboard->setText(content.toString());
}

// Presses OK on the next message box and records what it said.
struct MessageBoxWatcher {
    QString title, text;
    int buttons = 0;
    bool seen = false;
    // Call this before the action that opens the box. A modal box blocks its caller but runs an
    // event loop of its own, and the zero timer fires there. One call serves one box, and this
    // object must still exist when the timer fires.
    void arm()
    {
        QTimer::singleShot(0, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = true;
            title = box->windowTitle();
            text = box->text();
            buttons = box->buttons().size();
            box->accept();
        });
    }
};

void sendMouse(QWidget *target, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
               Qt::MouseButtons buttons, const QPoint &globalOffset = QPoint())
{
    // The offset changes just the global position. Code that moves a window by global coordinates
    // sees the pointer travel, while the local point stays as given.
    const QPoint global = target->mapToGlobal(local) + globalOffset;
    QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    // Delivered before the call returns; a mouse event that the target ignores goes on to its
    // parents.
    QApplication::sendEvent(target, &event);
}

} // namespace

// Receives what the window asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QUrl opened;
public slots:
    // QDesktopServices calls this by its name, so it has to stay a slot named as in setUrlHandler.
    void open(const QUrl &url) { opened = url; }
};

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { MediaEngine::startInterpreter(); }
    void init()
    {
        countRowsFromOne();
    }

    void startsEmpty()
    {
        Window w;
        QCOMPARE(w.objectName(), QStringLiteral("Form"));
        QCOMPARE(w.size(), QSize(1200, 800));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w.windowTitle().isEmpty());
        QCOMPARE(w.label->text(), QStringLiteral("Total: 0 video(s)"));
        QCOMPARE(w.pushButton->text(), QStringLiteral("+ Paste URL"));
        QCOMPARE(w.listWidget->count(), 0);
        QCOMPARE(w.listWidget->geometry(), QRect(50, 140, 1100, 580));
        QCOMPARE(w.pushButton->geometry(), QRect(50, 82, 150, 40));
        QCOMPARE(w.label->geometry(), QRect(82, 745, 200, 25));
        QCOMPARE(w.label_total->geometry(), QRect(54, 750, 16, 16));
        QVERIFY(w.thread_pool.isEmpty());
    }

    void jobListAndRowsCastTheirShadow()
    {
        Window w;
        setClipboard(kAddress);
        w.buttonclicked();
        w.show();
        const QImage image = w.grab().toImage();
        // Just left of the job list (window x 51) the shadow greys the white panel.
        const int nearList = qRed(image.pixel(45, 430));
        // The bounds allow 181 to 249: 255 would be no shadow at all, and a far lower value
        // something solid instead of a soft edge.
        QVERIFY2(nearList < 250 && nearList > 180, qPrintable(QString::number(nearList)));
        QCOMPARE(qRed(image.pixel(51 + 400, 700)), 255); // inside the list, below the row
        waitForWorkers(w);
    }

    // The rows fit one rule: text is accepted when it contains http in lower case, wherever that
    // stands, and is then kept whole. It is not parsed as an address.
    void paste_data()
    {
        QTest::addColumn<QVariant>("clipboard");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty text is refused") << QVariant(QString()) << false;
        QTest::newRow("clipboard without text is refused") << QVariant() << false;
        QTest::newRow("capital HTTP is refused, the search is case-sensitive")
            << QVariant(QStringLiteral("HTTP://x")) << false;
        QTest::newRow("sentence with http in the middle is accepted whole")
            << QVariant(QStringLiteral("Look at http://127.0.0.1:9/clip please")) << true;
        QTest::newRow("address with a leading blank is accepted whole")
            << QVariant(QStringLiteral(" ") + kAddress) << true;
        QTest::newRow("markup around an address is shown as typed")
            << QVariant(QStringLiteral("<b>http://127.0.0.1:9/x</b>")) << true;
        QTest::newRow("very long text is accepted whole")
            << QVariant(kAddress + QString(20000, QLatin1Char('a'))) << true;
    }

    void paste()
    {
        QFETCH(QVariant, clipboard);
        QFETCH(bool, accepted);
        Window w;
        setClipboard(clipboard);
        MessageBoxWatcher box;
        // An accepted paste gets no watcher, so an unexpected box would stay open and hold up the
        // test.
        if (!accepted)
            box.arm();
        w.buttonclicked();

        QCOMPARE(box.seen, !accepted);
        if (!accepted) {
            QCOMPARE(box.title, QStringLiteral("Quillow Video Downloader"));
            QCOMPARE(box.text, QStringLiteral("No links in clipboard. Please copy a link from the browser address "
                                              "bar and paste it into the program. "));
            QCOMPARE(box.buttons, 1);
            // A refused paste must leave nothing behind: no counter step, no row, no list entry
            // and no worker.
            QCOMPARE(Window::globalRow, 0);
            QCOMPARE(Window::globalTemp, 0);
            QCOMPARE(w.listWidget->count(), 0);
            QVERIFY(w.url_list.isEmpty());
            QVERIFY(w.thread_pool.isEmpty());
            QCOMPARE(w.label->text(), QStringLiteral("Total: 0 video(s)"));
            return;
        }
        // Compared untrimmed: the leading blank and the words around an address must survive in
        // url_list and in the title.
        const QString text = clipboard.toString();
        QCOMPARE(Window::globalRow, 1);
        QCOMPARE(Window::globalTemp, 1);
        QCOMPARE(w.rowFormat, 1);
        QCOMPARE(w.label->text(), QStringLiteral("Total: 1 video(s)"));
        QCOMPARE(w.listWidget->count(), 1);
        QCOMPARE(w.listWidget->item(0)->sizeHint(), QSize(828, 135));
        QCOMPARE(w.url_list, QStringList{text});
        // These lists get their entry at paste time with an empty or false value, so that the
        // row's index is valid in them from the start.
        QCOMPARE(w.afterFormatList, QList<bool>{false});
        QCOMPARE(w.formatVaules1List.size(), 1);
        QVERIFY(w.formatVaules1List.at(0).isEmpty());
        QCOMPARE(w.outmlpList, QStringList{QString()});
        QCOMPARE(w.browseFileList, QStringList{QString()});
        QVERIFY(w.thread_pool.contains(QStringLiteral("thread_pool_format1")));

        // Analysing look: address, "Analyzing...", icon and spinner; nothing else.
        QCOMPARE(w.titleList.at(0)->text(), text);
        // Plain text makes the label show pasted markup letter by letter instead of rendering it.
        QCOMPARE(w.titleList.at(0)->textFormat(), Qt::PlainText);
        QCOMPARE(w.lable7List.at(0)->text(), QStringLiteral("Analyzing..."));
        // isHidden reads the widget's own flag; isVisible would be false throughout, as this
        // window is never shown.
        QVERIFY(!w.lable7List.at(0)->isHidden());
        QVERIFY(!w.lableaList.at(0)->isHidden());
        QVERIFY(!w.lablegifList.at(0)->isHidden());
        QVERIFY(w.lablegifList.at(0)->movie());
        QCOMPARE(w.lablegifList.at(0)->movie()->state(), QMovie::Running);
        QVERIFY(!w.speedList.at(0)->isHidden());
        QVERIFY(w.speedList.at(0)->text().isEmpty());
        // Both lists point to the same label, so a change through one shows in the other.
        QCOMPARE(w.speedList.at(0), w.lable2List.at(0));
        for (QWidget *hidden : std::initializer_list<QWidget *>{
                 w.progressBarList.at(0), w.buttonList.at(0), w.browseList.at(0), w.startList.at(0),
                 w.closeList.at(0), w.retryList.at(0), w.lable11List.at(0), w.lable8List.at(0), w.etaList.at(0),
                 w.lable9List.at(0), w.totalList.at(0), w.lable10List.at(0), w.houzhuiList.at(0)})
            QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
        // browse and itemclose are handed just the button, whose object name carries the row
        // number.
        for (QPushButton *button : {w.buttonList.at(0), w.browseList.at(0), w.startList.at(0),
                                    w.closeList.at(0), w.retryList.at(0)})
            QCOMPARE(button->objectName(), QStringLiteral("1"));
        QCOMPARE(w.progressBarList.at(0)->maximum(), 100);
        QCOMPARE(w.progressBarList.at(0)->value(), 0);
        waitForWorkers(w);
    }

    void rowLayout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("thumbnail") << "label" << QRect(18, 15, 90, 90);
        QTest::newRow("title line") << "labe6" << QRect(146, 18, 630, 23);
        QTest::newRow("progress bar") << "progressBar" << QRect(144, 52, 730, 12);
        QTest::newRow("speed") << "label_2" << QRect(675, 83, 90, 20);
        QTest::newRow("completion") << "label_11" << QRect(777, 83, 100, 20);
        QTest::newRow("status text") << "label_7" << QRect(170, 75, 300, 31);
        QTest::newRow("status icon") << "label_a" << QRect(145, 85, 15, 15);
        QTest::newRow("spinner") << "label_gif" << QRect(930, 40, 45, 45);
        QTest::newRow("duration icon") << "label_8" << QRect(145, 83, 15, 15);
        QTest::newRow("duration text") << "label_3" << QRect(170, 82, 57, 21);
        QTest::newRow("size icon") << "label_9" << QRect(233, 84, 15, 14);
        QTest::newRow("size text") << "label_4" << QRect(259, 82, 67, 21);
        QTest::newRow("extension icon") << "label_10" << QRect(336, 84, 15, 15);
        QTest::newRow("extension text") << "label_5" << QRect(360, 82, 57, 21);
    }

    void rowLayout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        Window w;
        setClipboard(kAddress);
        w.buttonclicked();
        QWidget *panel = w.listWidget->itemWidget(w.listWidget->item(0));
        auto *widget = panel->findChild<QWidget *>(name);
        QVERIFY(widget);
        // Geometry is relative to the widget's parent inside the row, not to the window or the
        // list.
        QCOMPARE(widget->geometry(), geometry);
        waitForWorkers(w);
    }

    void rowStacking()
    {
        // From bottom to top at the shared spot: pause, open folder, resume, retry, spinner.
        Window w;
        setClipboard(kAddress);
        w.buttonclicked();
        // Qt paints siblings in the order of the children list, later ones on top, so a rising
        // index means a higher place.
        const QObjectList children = w.listWidget->itemWidget(w.listWidget->item(0))->children();
        QList<int> order;
        for (QWidget *widget : std::initializer_list<QWidget *>{w.buttonList.at(0), w.browseList.at(0),
                                                                w.startList.at(0), w.retryList.at(0),
                                                                w.lablegifList.at(0)})
            order << children.indexOf(widget);
        QVERIFY(std::is_sorted(order.begin(), order.end()));
        QCOMPARE(w.closeList.at(0)->geometry(), QRect(1020, 20, 20, 20));
        // These buttons and the spinner share one rectangle, so the highest visible one covers the
        // others.
        for (QPushButton *button : {w.buttonList.at(0), w.browseList.at(0), w.startList.at(0), w.retryList.at(0)})
            QCOMPARE(button->geometry(), QRect(930, 40, 45, 45));
        waitForWorkers(w);
    }

    void threePastesGiveRowsOneToThree()
    {
        Window w;
        setClipboard(kAddress);
        MessageBoxWatcher box;
        for (int i = 0; i < 3; ++i) {
            w.buttonclicked();
            if (i == 0) { // a refused paste in between changes no counter
                setClipboard(QStringLiteral("no link"));
                box.arm();
                w.buttonclicked();
                QVERIFY(box.seen);
                setClipboard(kAddress);
            }
        }
        QCOMPARE(Window::globalRow, 3);
        QCOMPARE(w.label->text(), QStringLiteral("Total: 3 video(s)"));
        QCOMPARE(w.listWidget->count(), 3);
        QCOMPARE(w.url_list.size(), 3);
        for (int row = 1; row <= 3; ++row) {
            // Row numbers run from 1, list positions from 0: row 3 is item 2, yet its retry button
            // is named 3.
            QWidget *panel = w.listWidget->itemWidget(w.listWidget->item(row - 1));
            QCOMPARE(w.retryList.at(row - 1)->parentWidget(), panel);
            QCOMPARE(w.retryList.at(row - 1)->objectName(), QString::number(row));
            QVERIFY(w.thread_pool.contains(QStringLiteral("thread_pool_format") + QString::number(row)));
        }
        waitForWorkers(w);
    }

    void closedRowKeepsItsPlaceAndTheNextPasteGetsRowFour()
    {
        Window w;
        setClipboard(kAddress);
        for (int i = 0; i < 3; ++i)
            w.buttonclicked();
        // Closing hides the item and removes nothing, so positions keep matching row numbers.
        // After the next paste there are four items and globalRow is 4, but the total shows 4 - 1
        // = 3.
        w.itemclose(w.closeList.at(1));
        QVERIFY(w.listWidget->item(1)->isHidden());
        w.buttonclicked();
        QCOMPARE(Window::globalRow, 4);
        QCOMPARE(w.listWidget->count(), 4);
        QCOMPARE(w.retryList.at(3)->objectName(), QStringLiteral("4"));
        QCOMPARE(w.listWidget->itemWidget(w.listWidget->item(3)), w.retryList.at(3)->parentWidget());
        QCOMPARE(w.label->text(), QStringLiteral("Total: 3 video(s)"));
        waitForWorkers(w);
    }

    void openFolderOpensTheRowsFolder()
    {
        QTemporaryDir folder;
        UrlCatcher catcher;
        // Catches file addresses so that no file manager opens. The handler is global and points
        // to a local object, so it has to be unset before the test ends.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        Window w;
        setClipboard(kAddress);
        w.buttonclicked();
        // The paste left this entry empty; browse takes its folder from here, by the row of the
        // button.
        w.browseFileList[0] = folder.path();
        w.browse(w.browseList.at(0));
        QCOMPARE(catcher.opened, QUrl::fromLocalFile(folder.path() + QLatin1Char('/')));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        waitForWorkers(w);
    }

    // The position is half of screen minus window, per axis. 1920 - 1200 = 720 gives 360, and 1080
    // - 800 = 280 gives 140. A window larger than the screen gives a negative value that is kept,
    // not raised to 0.
    void centring_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QPoint(360, 140);
        QTest::newRow("1366x768 puts the top above the screen") << QSize(1366, 768) << QPoint(83, -16);
        // Integer division cuts off the fraction: 165 / 2 is 82, and -33 / 2 is -16 where rounding
        // down would give -17.
        QTest::newRow("1365x767 truncates toward zero") << QSize(1365, 767) << QPoint(82, -16);
        QTest::newRow("1024x768") << QSize(1024, 768) << QPoint(-88, -16);
    }

    void centring()
    {
        QFETCH(QSize, screen);
        QFETCH(QPoint, topLeft);
        QCOMPARE(Ui_Form::centredPosition(screen, QSize(1200, 800)), topLeft);
    }

    void centredOnPrimaryScreen()
    {
        Window w;
        // Uses the whole screen geometry, taskbars included, not the available area.
        QCOMPARE(w.pos(), Ui_Form::centredPosition(QGuiApplication::primaryScreen()->geometry().size(),
                                                   QSize(1200, 800)));
    }

    void drag_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left drag on the strip below the list moves") << "strip" << int(Qt::LeftButton) << true;
        QTest::newRow("left drag on the count label moves") << "count" << int(Qt::LeftButton) << true;
        QTest::newRow("left drag on the paste button does not") << "button" << int(Qt::LeftButton) << false;
        QTest::newRow("left drag inside the job list does not") << "list" << int(Qt::LeftButton) << false;
        QTest::newRow("right drag on the background does not") << "strip" << int(Qt::RightButton) << false;
    }

    void drag()
    {
        QFETCH(QString, where);
        QFETCH(int, button);
        QFETCH(bool, moves);
        Window w;
        w.show();
        QWidget *target = w.contentPanel;
        // Free background: the list ends at y 720, and the count label, which starts at y 745,
        // ends at x 282.
        QPoint local(600, 735);
        if (where == QLatin1String("count")) {
            target = w.label;
            local = QPoint(5, 5);
        } else if (where == QLatin1String("button")) {
            target = w.pushButton;
            local = QPoint(10, 10);
        } else if (where == QLatin1String("list")) {
            target = w.listWidget->viewport();
            local = QPoint(100, 100);
        }
        const QPoint start = w.pos();
        const auto b = Qt::MouseButton(button);
        // The press goes to the widget under the pointer, so whether the window hears of it
        // depends on that widget, as with a real click.
        sendMouse(target, QEvent::MouseButtonPress, local, b, b);
        // Moves reach the window while the button is held; the pointer travels 37, -21.
        sendMouse(&w, QEvent::MouseMove, w.mapFromGlobal(target->mapToGlobal(local)), Qt::NoButton, b,
                  QPoint(37, -21));
        // The window has to follow the pointer's travel exactly: from (100, 100) it would go to
        // (137, 79).
        QCOMPARE(w.pos(), moves ? start + QPoint(37, -21) : start);
        sendMouse(&w, QEvent::MouseButtonRelease, QPoint(0, 0), b, Qt::NoButton);
        QVERIFY(!w.Flag);
    }

    void releasingRightButtonEndsLeftDrag()
    {
        Window w;
        w.show();
        sendMouse(w.contentPanel, QEvent::MouseButtonPress, QPoint(600, 735), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(w.Flag);
        // The right button is released while the left is still held. Flag falls all the same, and
        // the later move with the left button held moves nothing.
        sendMouse(&w, QEvent::MouseButtonRelease, QPoint(600, 735), Qt::RightButton, Qt::LeftButton);
        QVERIFY(!w.Flag);
        const QPoint start = w.pos();
        sendMouse(&w, QEvent::MouseMove, QPoint(600, 735), Qt::NoButton, Qt::LeftButton, QPoint(10, 10));
        QCOMPARE(w.pos(), start);
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
