#pragma once
#include "platform/browserprofiles.h"
#include "platform/signinsetting.h"
#include <QDialog>
#include <QFutureWatcher>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Sign in…": where the cookies for signed-in visits come from. Offers the
// browsers and profiles found on this machine, the keyring on Linux, a
// cookies file, or none. Check reads the cookies off the GUI thread and says
// how many there are from how many sites, never what they are; a check of
// a source the user has since changed says nothing.
class SignInDialog : public QDialog {
    Q_OBJECT
public:
    explicit SignInDialog(QWidget *parent = nullptr, const QString &home = QString());

    // What the dialog would save now.
    SignInSetting chosen() const;

    QComboBox *source = nullptr;
    QComboBox *keyring = nullptr; // Linux only
    QLineEdit *file = nullptr;
    QPushButton *browse = nullptr;
    QPushButton *check = nullptr;
    QLabel *result = nullptr;

public slots:
    void accept() override; // saves the choice

private:
    struct Counted {
        bool ok = false;
        int cookies = 0;
        int sites = 0;
        QString error;
        QString stillSaving; // the browser's title when it found none while running
    };
    void fillSources(const SignInSetting &current);
    void sourceChanged();
    void startCheck();
    void checkDone();
    static Counted count(const QVariantMap &settings);

    QString m_home;
    QList<BrowserProfiles::Browser> m_browsers;
    QFutureWatcher<Counted> m_check;
    SignInSetting m_checking; // what the running check reads
};
