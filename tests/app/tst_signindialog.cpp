// The "Sign in…" dialog with browsers and profiles made in a home of its
// own, the real engine reading a cookies file for Check, and the settings it
// saves. Leaves a picture of itself in the build folder (signin-dialog.png).
#include "app/signindialog.h"
#include "engine/mediaengine.h"
#include "platform/signinsetting.h"
#include "platform/usersettings.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

namespace {
// The value of the cookies that could give a session away. One test searches the dialog's texts
// for it, so it has to be a string the dialog would not show for another reason.
const QByteArray kSecret = "a-value-nobody-may-see";

// Makes the parent folders first, since opening a QFile for writing does not create them. A failed
// open is passed over here and shows later, as an entry or a count that a test misses.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Matches by prefix because an entry's text goes on after the browser's name, as in "Firefox —
// k3x9.default-release". The first match wins, and -1 means none.
int indexOf(QComboBox *box, const QString &start)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(start))
            return i;
    return -1;
}
} // namespace

// The slots run in the order they are written and share one home, filled once by initTestCase.
// Settings saved by one test would be seen by the next, so the tests that save leave nothing set
// behind them.
class TestSignInDialog : public QObject {
    Q_OBJECT
    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        // Set before the first dialog is made, so that what the tests save lands in the temporary
        // home. The Chromium profile below lies in this same .config folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        // One byte is no cookie database, but it is enough for both profiles to be listed. None of
        // the tests reads cookies from them.
        touch(home.filePath(QStringLiteral(".mozilla/firefox/k3x9.default-release/cookies.sqlite")));
        touch(home.filePath(QStringLiteral(".config/chromium/Default/Network/Cookies")));
        // Tabs part the seven fields of a cookie line: domain, subdomains, path, secure, expiry,
        // name and value. The expiry is in Unix seconds and far ahead, so the cookies do not
        // lapse.
        touch(home.filePath(QStringLiteral("one-cookie.txt")),
              "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tmember\t" + kSecret + "\n");
        touch(home.filePath(QStringLiteral("cookies.txt")),
              "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tmember\t" + kSecret
                  + "\n.example.org\tTRUE\t/\tTRUE\t4102444800\tsid\t" + kSecret + "\n"
                  "#HttpOnly_.example.org\tTRUE\t/\tTRUE\t4102444800\tlang\ten\n");
        MediaEngine::startInterpreter();
    }

    void offersWhatIsFoundHere()
    {
        SignInDialog dialog(nullptr, home.path());
        QStringList texts;
        for (int i = 0; i < dialog.source->count(); ++i)
            texts << dialog.source->itemText(i);
        // The order matters to the other tests too: None is at index 0 and the cookies file at
        // count() - 1, with the browsers found between them.
        QCOMPARE(texts, QStringList({QStringLiteral("None"), QStringLiteral("Firefox \u2014 k3x9.default-release"),
                                     QStringLiteral("Chromium \u2014 Default"), QStringLiteral("A cookies file\u2026")}));
        QCOMPARE(dialog.source->currentIndex(), 0); // nothing set: None
        QVERIFY(!dialog.check->isEnabled());
        QVERIFY(!dialog.chosen().isSet());
    }

    void keyringOnlyForChromiumFamily()
    {
        SignInDialog dialog(nullptr, home.path());
        dialog.source->setCurrentIndex(indexOf(dialog.source, QStringLiteral("Firefox")));
        QVERIFY(!dialog.keyring->isEnabled());
        QCOMPARE(dialog.chosen().browser,
                 QStringLiteral("firefox:") + home.filePath(QStringLiteral(".mozilla/firefox/k3x9.default-release")));
        dialog.source->setCurrentIndex(indexOf(dialog.source, QStringLiteral("Chromium")));
        QVERIFY(dialog.keyring->isEnabled());
        // The keyring's label turns into a suffix of the browser's name: "GNOME keyring" gives
        // chromium+gnomekeyring, then a colon and the profile's folder. That folder is Default,
        // although the cookies lie deeper, in Default/Network.
        dialog.keyring->setCurrentIndex(dialog.keyring->findText(QStringLiteral("GNOME keyring")));
        QCOMPARE(dialog.chosen().browser,
                 QStringLiteral("chromium+gnomekeyring:") + home.filePath(QStringLiteral(".config/chromium/Default")));
    }

    void checkCountsAndShowsNoValue()
    {
        SignInDialog dialog(nullptr, home.path());
        dialog.resize(560, dialog.sizeHint().height());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.source->setCurrentIndex(dialog.source->count() - 1);
        QVERIFY(dialog.file->isEnabled());
        dialog.file->setText(home.filePath(QStringLiteral("cookies.txt")));
        QTest::mouseClick(dialog.check, Qt::LeftButton);
        // The answer comes after the click has returned, so the test keeps handling events until
        // the text is there, for a minute at most.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result->text(), QStringLiteral("Found 3 cookies from 2 sites."), 60000);
        // The search takes in children at every depth: the text of labels and the tooltip of every
        // widget, since a message could carry the value in either.
        for (QWidget *widget : dialog.findChildren<QWidget *>()) {
            const QLabel *label = qobject_cast<QLabel *>(widget);
            QVERIFY(!(label && label->text().contains(QString::fromLatin1(kSecret))));
            QVERIFY(!widget->toolTip().contains(QString::fromLatin1(kSecret)));
        }
        dialog.grab().save(QStringLiteral("signin-dialog.png"));
    }

    void checkSaysWhyItCannot()
    {
        SignInDialog dialog(nullptr, home.path());
        dialog.source->setCurrentIndex(dialog.source->count() - 1);
        dialog.file->setText(home.filePath(QStringLiteral("no-such-file.txt")));
        dialog.check->click();
        // Only the start of the sentence is fixed. The engine's own reason belongs in the tooltip,
        // which the next line looks at.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.result->text().startsWith(QStringLiteral("The cookies file was not found.")), 60000);
        QVERIFY(dialog.result->toolTip().contains(QStringLiteral("does not exist")));
    }

    // The choice changes while a check runs: its count, of what was chosen
    // before, is not shown under the new choice; a check of the new one is.
    void aChangeDropsTheRunningCheck_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("to None") << "none";
        QTest::newRow("to a browser") << "firefox";
        QTest::newRow("to another cookies file") << "file";
    }

    void aChangeDropsTheRunningCheck()
    {
        QFETCH(QString, change);
        SignInDialog dialog(nullptr, home.path());
        dialog.source->setCurrentIndex(dialog.source->count() - 1);
        dialog.file->setText(home.filePath(QStringLiteral("cookies.txt")));
        dialog.check->click();
        // Before the check's end can reach the dialog: no event has been handled since.
        if (change == QLatin1String("none"))
            dialog.source->setCurrentIndex(0);
        else if (change == QLatin1String("firefox"))
            dialog.source->setCurrentIndex(indexOf(dialog.source, QStringLiteral("Firefox")));
        else
            dialog.file->setText(home.filePath(QStringLiteral("one-cookie.txt")));
        // Waiting for the pool handles no events, so the finished check can only leave its result
        // queued. The next two lines deliver it; without them the empty text would prove merely
        // that nothing had arrived yet.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(dialog.result->text(), QString());
        // Only the other cookies file can be counted next: None has nothing to check, and the
        // Firefox database here is a single byte.
        if (change != QLatin1String("file"))
            return;
        QVERIFY(dialog.check->isEnabled());
        dialog.check->click();
        // The counts differ on purpose: a late answer for cookies.txt would read 3 cookies from 2
        // sites.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result->text(), QStringLiteral("Found 1 cookie from 1 site."), 60000);
    }

    // What was saved comes back as it was, through the dialog and its OK.
    void aSavedBrowserComesBackWhole_data()
    {
        QTest::addColumn<QString>("saved"); // "{profile}": the Firefox profile's folder
        QTest::addColumn<QString>("shown");
        // The three rows differ in how they meet the list. A folder found here gets its entry's
        // name plus the container, a bare profile name matches no entry and is shown "As set", and
        // a keyring does not appear in the text, so only chosen() proves it was kept.
        QTest::newRow("a container of a profile found here")
            << "firefox:{profile}::Work" << "Firefox \u2014 k3x9.default-release, container Work";
        QTest::newRow("a profile by its name, with a container")
            << "firefox:k3x9.default-release::none" << "As set: firefox:k3x9.default-release::none";
        QTest::newRow("a keyring") << "chromium+kwallet:{chromium}" << "Chromium \u2014 Default";
    }

    void aSavedBrowserComesBackWhole()
    {
        QFETCH(QString, saved);
        QFETCH(QString, shown);
        saved.replace(QStringLiteral("{profile}"), home.filePath(QStringLiteral(".mozilla/firefox/k3x9.default-release")));
        saved.replace(QStringLiteral("{chromium}"), home.filePath(QStringLiteral(".config/chromium/Default")));
        // The settings object is destroyed when the lambda returns, and QSettings writes pending
        // changes then, so a dialog made afterwards reads the new value.
        const auto save = [](const SignInSetting &setting) {
            std::unique_ptr<QSettings> settings = openUserSettings();
            setting.writeTo(*settings);
        };
        save({saved, QString()});
        // A failing QCOMPARE returns from the test at once; the guard still empties the setting
        // then, so later tests do not start with this browser.
        const auto cleared = qScopeGuard([&] { save({}); });
        {
            SignInDialog dialog(nullptr, home.path());
            QCOMPARE(dialog.source->currentText(), shown);
            QCOMPARE(dialog.chosen().browser, saved);
            dialog.accept();
        }
        QCOMPARE(SignInSetting::read().browser, saved);
    }

    // A profile whose folder's path the engine's form cannot hold is shown
    // but cannot be chosen, and says why.
    void aProfileTheFormCannotHoldIsRefused()
    {
        // A home of its own keeps these two profiles out of the list that the other tests compare
        // entry by entry.
        QTemporaryDir other;
        // In the engine's form "::" starts the container, as in the rows above, so a folder with
        // "::" in its name would be cut at the wrong place.
        touch(other.filePath(QStringLiteral(".mozilla/firefox/x7q2.work::old/cookies.sqlite")));
        touch(other.filePath(QStringLiteral(".mozilla/firefox/r4t1.default/cookies.sqlite")));
        SignInDialog dialog(nullptr, other.path());
        const auto *items = qobject_cast<QStandardItemModel *>(dialog.source->model());
        QVERIFY(items);
        const int refused = indexOf(dialog.source, QStringLiteral("Firefox \u2014 x7q2.work::old"));
        // Above 0 rules out both -1, not listed, and the None entry.
        QVERIFY(refused > 0);
        QVERIFY(!items->item(refused)->isEnabled());
        QVERIFY2(dialog.source->itemText(refused).contains(QStringLiteral("cannot be used")),
                 qPrintable(dialog.source->itemText(refused)));
        QVERIFY(dialog.source->itemData(refused, Qt::ToolTipRole).toString().contains(QStringLiteral("\u201c::\u201d")));
        // The ordinary profile beside it stays open to choice, so the refusal concerns one path
        // and not the whole browser.
        QVERIFY(items->item(indexOf(dialog.source, QStringLiteral("Firefox \u2014 r4t1.default")))->isEnabled());
    }

    // Three dialogs in turn, each starting from what the last one saved: a cookies file, then a
    // browser, then None. Each block ends its dialog before the setting is read back.
    void okSavesOneSource()
    {
        {
            SignInDialog dialog(nullptr, home.path());
            dialog.source->setCurrentIndex(dialog.source->count() - 1);
            dialog.file->setText(home.filePath(QStringLiteral("cookies.txt")));
            dialog.accept();
        }
        QCOMPARE(SignInSetting::read().cookiesFile, home.filePath(QStringLiteral("cookies.txt")));
        {
            SignInDialog dialog(nullptr, home.path()); // shows what is set
            QCOMPARE(dialog.source->currentIndex(), dialog.source->count() - 1);
            QCOMPARE(dialog.file->text(), home.filePath(QStringLiteral("cookies.txt")));
            dialog.source->setCurrentIndex(indexOf(dialog.source, QStringLiteral("Chromium")));
            dialog.keyring->setCurrentIndex(dialog.keyring->findText(QStringLiteral("Basic text")));
            dialog.accept();
        }
        const SignInSetting saved = SignInSetting::read();
        // Choosing the browser must also drop the saved cookies file, or two sources would be set
        // at once.
        QVERIFY(saved.cookiesFile.isEmpty());
        QCOMPARE(saved.browser,
                 QStringLiteral("chromium+basictext:") + home.filePath(QStringLiteral(".config/chromium/Default")));
        {
            SignInDialog dialog(nullptr, home.path());
            QCOMPARE(dialog.source->currentText(), QStringLiteral("Chromium \u2014 Default"));
            QCOMPARE(dialog.keyring->currentText(), QStringLiteral("Basic text"));
            dialog.source->setCurrentIndex(0);
            dialog.accept();
        }
        // None takes away what was set, which also leaves the settings empty.
        QVERIFY(!SignInSetting::read().isSet());
    }
};

QTEST_MAIN(TestSignInDialog)
#include "tst_signindialog.moc"
