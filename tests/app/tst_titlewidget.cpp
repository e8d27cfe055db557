/*
 * Checks the window's title bar: where it and its controls lie, how it is painted, and what its
 * buttons do to the window. The help menu is opened by real clicks, and its entries lead either to
 * a web page or to a dialog. Page addresses go to a list in the test class instead of a browser,
 * through a hook set before every test. Each test builds a Window of its own and shows it first
 * when it needs clicks or painted pixels. Menus and dialogs are expected to delete themselves
 * after closing, so the tests wait for them to be gone.
 */
#include "app/signindialog.h"
#include "prefs/preferencesdialog.h"
#include "app/titlewidget.h"
#include "app/window.h"
#include "buildsettings.h"
#include <QComboBox>
#include <QDialog>
#include <QTemporaryDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {
// The paths bring their own leading slash, so the base must not end in one;
// siteBaseHasNoTrailingSlash holds it to that. An empty path gives the base itself.
QString site(const char *path) { return QString::fromUtf8(BuildSettings::siteBase) + QString::fromLatin1(path); }

// Live help menus of the title bar: the one just popped up, when any.
QList<QMenu *> openMenus(TitleWidget *title)
{
    // A closed menu stays a child of the title bar until it is deleted, so finding one is not
    // enough: only visible ones count.
    QList<QMenu *> menus;
    for (QMenu *menu : title->findChildren<QMenu *>())
        if (menu->isVisible())
            menus << menu;
    return menus;
}
} // namespace

class TestTitleWidget : public QObject {
    Q_OBJECT
    QList<QUrl> opened;
    // An empty folder in place of the user's configuration, for the tests that open a dialog which
    // reads settings.
    QTemporaryDir config;

private slots:
    void init()
    {
        // Runs before every test and every data row, so an address opened by one row cannot
        // satisfy the next.
        opened.clear();
        TitleWidget::setPageOpener([this](const QUrl &address) { opened << address; });
    }
    // The opener is static and its lambda holds this object, so it is taken out before the object
    // goes away.
    void cleanupTestCase() { TitleWidget::setPageOpener({}); }

    void barLiesAboveTheTitleWidgetAndTheContent()
    {
        Window w;
        QCOMPARE(w.title->geometry(), QRect(0, 0, 1200, 39));
        // The bar is a child of the window and not of the title widget, which is 39 high and would
        // clip the bar's 52.
        QCOMPARE(w.title->bar->parentWidget(), static_cast<QWidget *>(&w));
        QCOMPARE(w.title->bar->geometry(), QRect(0, 0, 1200, 52));
        QCOMPARE(w.title->bar->styleSheet(), QStringLiteral("background-color: #1D2645;"));
        QCOMPARE(w.childAt(600, 5), w.title->bar);
        // At y 45 the point is below the title widget but still on the bar; at 60 it is past both.
        QCOMPARE(w.childAt(600, 45), w.title->bar);
        QVERIFY(w.childAt(600, 60) != w.title->bar);
    }

    void barIsPaintedDarkBlue()
    {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The strip from x 500 to 599 is bare background, between the logo, which ends before 350,
        // and the separator at 1039. The second pixel is at y 50 and so tests the part below the
        // title widget.
        const QImage shot = w.grab(QRect(500, 0, 100, 52)).toImage();
        QCOMPARE(shot.pixelColor(10, 10), QColor(0x1D, 0x26, 0x45));
        QCOMPARE(shot.pixelColor(90, 50), QColor(0x1D, 0x26, 0x45));
    }

    void control_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("image");
        // The rectangles are relative to the bar. As the bar sits at the window's corner, they are
        // window coordinates as well, and pressReachesTheWindow_data relies on that.
        QTest::newRow("logo") << "label" << QRect(35, 1, 315, 49) << "header-logo.png";
        QTest::newRow("menu button") << "label_3" << QRect(1069, 22, 15, 11) << "menu.png";
        QTest::newRow("minimise button") << "label_4" << QRect(1113, 26, 14, 2) << "min.png";
        QTest::newRow("close button") << "label_5" << QRect(1149, 23, 11, 11) << "close.png";
        QTest::newRow("separator line") << "label_line" << QRect(1039, 0, 1, 50) << "line.png";
    }
    void control()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, image);
        Window w;
        auto *widget = w.title->bar->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), w.title->bar);
        QCOMPARE(widget->geometry(), geometry);
        QVERIFY(widget->styleSheet().contains(QStringLiteral("border-image:url(")));
        QVERIFY(widget->styleSheet().contains(image));
        // The picture is all a control shows, so its text must be empty, whether it is a button or
        // a label.
        if (auto *button = qobject_cast<QPushButton *>(widget))
            QVERIFY(button->text().isEmpty());
        else
            QVERIFY(qobject_cast<QLabel *>(widget)->text().isEmpty());
    }

    void helpEntry_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        // The index is the entry's place in the menu. Home and About share one address, so only
        // the text tells those two rows apart.
        QTest::newRow("User Guide opens the guide") << 0 << "User Guide" << site("/guide.html");
        QTest::newRow("Review opens the reviews") << 1 << "Review" << site("/reviews.html");
        QTest::newRow("FAQs opens the questions") << 2 << "FAQs" << site("/faq.html");
        QTest::newRow("Support opens the contact page") << 3 << "Support" << site("/contact-us.html");
        QTest::newRow("Home opens the base address") << 4 << "Home" << site("");
        QTest::newRow("About opens the base address too") << 5 << "About" << site("");
    }
    void helpEntry()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, address);
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The menu opens at the mouse cursor, and a click sent by QTest to a widget does not move
        // the cursor. Putting it at a known point makes the position checked below predictable.
        QCursor::setPos(400, 200);
        QTest::mouseClick(w.title->label_3, Qt::LeftButton);
        // The click has returned while the menu is still open, so the menu does not block its
        // caller. The test could not go on to choose an entry otherwise.
        const QList<QMenu *> menus = openMenus(w.title);
        QCOMPARE(menus.size(), 1);
        QMenu *menu = menus.first();
        QCOMPARE(menu->pos(), QPoint(400, 200));
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 8); // the help pages, then "Sign in…" and "Preferences…"
        QCOMPARE(actions.at(index)->text(), text);
        QVERIFY(actions.at(index)->icon().isNull());
        // The entry is clicked at the middle of its own rectangle, so the test does not depend on
        // font or row height.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actions.at(index)).center());
        QCOMPARE(opened, QList<QUrl>{QUrl(address)});
        QVERIFY(!menu->isVisible());
        // The menu is hidden at once but deleted later, from the event loop, hence the wait.
        QTRY_VERIFY(w.title->findChildren<QMenu *>().isEmpty());
    }

    void signInEntryOpensItsDialog()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path())); // nothing of the user's is read
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.title->label_3, Qt::LeftButton);
        QMenu *menu = openMenus(w.title).value(0);
        QVERIFY(menu);
        // value() gives a null pointer when there is no seventh entry, so the next line fails the
        // test cleanly where at() would stop the program.
        QAction *signIn = menu->actions().value(6);
        QVERIFY(signIn);
        QCOMPARE(signIn->text(), QStringLiteral("Sign in\u2026"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(signIn).center());
        QVERIFY(opened.isEmpty()); // no page
        // The dialog may appear only after further events, so its arrival is waited for. A count
        // of exactly 1 also rules out a second one.
        QTRY_COMPARE(w.findChildren<SignInDialog *>().size(), 1);
        SignInDialog *dialog = w.findChildren<SignInDialog *>().first();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->source->itemText(0), QStringLiteral("None"));
        QCOMPARE(dialog->source->itemText(dialog->source->count() - 1), QStringLiteral("A cookies file\u2026"));
        dialog->reject();
        QTRY_VERIFY(w.findChildren<SignInDialog *>().isEmpty()); // gone once closed
    }

    void preferencesEntryOpensItsDialog()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.title->label_3, Qt::LeftButton);
        QMenu *menu = openMenus(w.title).value(0);
        QVERIFY(menu);
        // Index 7 is the last of the eight entries, right after the sign-in entry.
        QAction *preferences = menu->actions().value(7);
        QVERIFY(preferences);
        QCOMPARE(preferences->text(), QStringLiteral("Preferences\u2026"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(preferences).center());
        QVERIFY(opened.isEmpty());
        QTRY_COMPARE(w.findChildren<PreferencesDialog *>().size(), 1);
        PreferencesDialog *dialog = w.findChildren<PreferencesDialog *>().first();
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isModal());
        // Escape rejects a QDialog, so this closes it as a user would; after that no instance may
        // stay behind under the window.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(w.findChildren<PreferencesDialog *>().isEmpty());
    }

    void siteBaseHasNoTrailingSlash()
    {
        const QUrl base(site(""));
        QVERIFY(base.isValid());
        QVERIFY(!base.scheme().isEmpty() && !base.host().isEmpty());
        QVERIFY(!site("").endsWith(QLatin1Char('/')));
    }

    void dismissingTheMenuOpensNothing()
    {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.title->label_3, Qt::LeftButton);
        // QPointer turns null when the menu is deleted, so the test can wait for the deletion
        // without touching a dead object.
        QPointer<QMenu> first = openMenus(w.title).value(0);
        QVERIFY(first);
        QTest::keyClick(first, Qt::Key_Escape);
        // Hiding is immediate and deletion is not, so the first is checked directly and the second
        // is waited for.
        QVERIFY(!first->isVisible());
        QTRY_VERIFY(first.isNull());
        QVERIFY(w.title->findChildren<QMenu *>().isEmpty());
        QVERIFY(opened.isEmpty());

        // Every click builds a menu of its own.
        QTest::mouseClick(w.title->label_3, Qt::LeftButton);
        QCOMPARE(openMenus(w.title).size(), 1);
        QTest::keyClick(openMenus(w.title).first(), Qt::Key_Escape);
        QVERIFY(opened.isEmpty());
    }

    void selectedEntryIsWhiteOnBlue()
    {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.title->label_3, Qt::LeftButton);
        QMenu *menu = openMenus(w.title).value(0);
        QVERIFY(menu);
        QAction *second = menu->actions().at(1);
        // Makes the entry the selected one without moving a mouse, so the highlight does not hang
        // on where the cursor is.
        menu->setActiveAction(second);
        const QRect entry = menu->actionGeometry(second);
        const QImage shot = menu->grab().toImage();
        // Three pixels in from the left edge, halfway down the entry, the plain fill is expected;
        // a letter there would spoil the exact colour. The fourth entry, not selected, is sampled
        // at the same place and must be white.
        QCOMPARE(shot.pixelColor(entry.left() + 3, entry.center().y()), QColor(49, 154, 226));
        const QRect other = menu->actionGeometry(menu->actions().at(3));
        QCOMPARE(shot.pixelColor(other.left() + 3, other.center().y()), QColor(255, 255, 255));
        QTest::keyClick(menu, Qt::Key_Escape);
    }

    void controlsRestWhileAModalDialogIsOpen()
    {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QDialog dialog(&w);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setGeometry(800, 500, 200, 100); // away from the bar
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Through the window system, where modality is decided.
        auto clickOnScreen = [&w](QWidget *button) {
            // The click goes to the window, so the middle of the button is first turned into
            // window coordinates.
            QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, button->mapTo(&w, button->rect().center()));
        };
        // Neither click may act: the first would open a menu, the second would close the window.
        clickOnScreen(w.title->label_3);
        clickOnScreen(w.title->label_5);
        QVERIFY(openMenus(w.title).isEmpty());
        QVERIFY(w.isVisible());
        dialog.close();
        // The same click works once the dialog is closed, which proves that the earlier ones were
        // aimed right and were held back by the dialog alone.
        clickOnScreen(w.title->label_3);
        QCOMPARE(openMenus(w.title).size(), 1);
        QTest::keyClick(openMenus(w.title).first(), Qt::Key_Escape);
    }

    void minimiseActsOnTheMainWindow()
    {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.title->label_4, Qt::LeftButton);
        // The window system may report the new state some time after the click, so the state is
        // waited for.
        QTRY_VERIFY(w.windowState() & Qt::WindowMinimized);
    }

    void closeActsOnTheMainWindow()
    {
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.title->label_5, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    void pressReachesTheWindow_data()
    {
        QTest::addColumn<QPoint>("where");
        QTest::addColumn<bool>("drags");
        // The points follow from the rectangles in control_data: (600, 45) is bare bar, (100, 20)
        // is on the logo, (1075, 27) lies in the menu button at 1069 to 1083, and (1154, 28) in
        // the close button at 1149 to 1159.
        QTest::newRow("bar background starts a drag") << QPoint(600, 45) << true;
        QTest::newRow("logo starts a drag") << QPoint(100, 20) << true;
        QTest::newRow("menu button keeps its press") << QPoint(1075, 27) << false;
        QTest::newRow("close button keeps its press") << QPoint(1154, 28) << false;
    }
    void pressReachesTheWindow()
    {
        QFETCH(QPoint, where);
        QFETCH(bool, drags);
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The press goes to whatever widget lies at that point. A label lets it pass up to its
        // parents and so to the window, while a button keeps it.
        QWidget *target = w.childAt(where);
        QVERIFY(target);
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(&w, where));
        QCOMPARE(w.Flag, drags);
        if (drags) {
            // A drag starts by noting two points, both on the screen: where the mouse was pressed
            // and where the window stood.
            QCOMPARE(QPoint(w.mouse_x, w.mouse_y), w.mapToGlobal(where));
            QCOMPARE(QPoint(w.origin_x, w.origin_y), w.pos());
        }
        // On the two buttons this release completes a click, so the menu opens or the window
        // closes. Flag must be false afterwards in all four rows.
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(&w, where));
        QVERIFY(!w.Flag);
    }
};

QTEST_MAIN(TestTitleWidget)
#include "tst_titlewidget.moc"
