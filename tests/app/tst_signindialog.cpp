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
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QByteArray kSecret = "a-value-nobody-may-see";

void touch(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

int indexOf(QComboBox *box, const QString &start)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).startsWith(start))
            return i;
    return -1;
}
} // namespace

class TestSignInDialog : public QObject {
    Q_OBJECT
    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        touch(home.filePath(QStringLiteral(".mozilla/firefox/k3x9.default-release/cookies.sqlite")));
        touch(home.filePath(QStringLiteral(".config/chromium/Default/Network/Cookies")));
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
        QTRY_COMPARE_WITH_TIMEOUT(dialog.result->text(), QStringLiteral("Found 3 cookies from 2 sites."), 60000);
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
        QTRY_VERIFY_WITH_TIMEOUT(dialog.result->text().startsWith(QStringLiteral("The cookies file was not found.")), 60000);
        QVERIFY(dialog.result->toolTip().contains(QStringLiteral("does not exist")));
    }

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
        QVERIFY(!SignInSetting::read().isSet());
    }
};

QTEST_MAIN(TestSignInDialog)
#include "tst_signindialog.moc"
