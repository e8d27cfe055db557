#include "app/signindialog.h"

#include "engine/failurereason.h"
#include "engine/mediaengine.h"
#include "platform/browsersetting.h"
#include "platform/runningbrowser.h"
#include "platform/usersettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {
// Item data of the source list: what kind of entry, and the browser setting.
enum Role { KindRole = Qt::UserRole, SettingRole, BrowserRole };
// None is zero, so a row without kind data, for which toInt() gives 0, counts as no source.
enum Kind { None, Browser, File };

const char *const kStyle = "QDialog{background-color:#f1f2f6;}"
                           "QLabel,QComboBox,QLineEdit,QPushButton{font-family:Calibri;font-size:14px;color:#2d5283;}"
                           "QLabel#result{color:#797c8a;}";

bool chromiumFamily(const QString &browser) { return browser != QLatin1String("firefox"); }

bool sameSource(const SignInSetting &a, const SignInSetting &b)
{
    return a.browser == b.browser && a.cookiesFile == b.cookiesFile;
}
} // namespace

SignInDialog::SignInDialog(QWidget *parent, const QString &home)
    : QDialog(parent), m_home(home.isEmpty() ? QDir::homePath() : home)
{
    setWindowTitle(tr("Sign in"));
    setStyleSheet(QString::fromLatin1(kStyle));
    auto *intro = new QLabel(tr("Some videos need you to be signed in to their site. The program can send the site "
                                "the cookies of your browser, or of a cookies file. They never go anywhere else."),
                             this);
    intro->setWordWrap(true);

    source = new QComboBox(this);
    source->setObjectName(QStringLiteral("source"));
    keyring = new QComboBox(this);
    keyring->setObjectName(QStringLiteral("keyring"));
    keyring->addItem(tr("Automatic"), QString());
    keyring->addItem(tr("GNOME keyring"), QStringLiteral("GNOMEKEYRING"));
    keyring->addItem(tr("KWallet"), QStringLiteral("KWALLET"));
    keyring->addItem(tr("Basic text"), QStringLiteral("BASICTEXT"));
    file = new QLineEdit(this);
    file->setObjectName(QStringLiteral("file"));
    file->setPlaceholderText(tr("A cookies file in the Netscape format"));
    browse = new QPushButton(tr("Browse\u2026"), this);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browse);

    auto *form = new QFormLayout;
    form->addRow(tr("Cookies from:"), source);
#if defined(Q_OS_LINUX)
    form->addRow(tr("Keyring:"), keyring);
#else
    // Kept though hidden, since fillSources() and chosen() use it on every platform; outside the
    // form's layout it would otherwise show in the dialog's corner.
    keyring->hide();
#endif
    form->addRow(tr("File:"), fileRow);

    check = new QPushButton(tr("Check"), this);
    check->setObjectName(QStringLiteral("check"));
    result = new QLabel(this);
    result->setObjectName(QStringLiteral("result"));
    result->setWordWrap(true);
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *checkRow = new QHBoxLayout;
    checkRow->addWidget(check);
    checkRow->addWidget(result, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addLayout(checkRow);
    layout->addWidget(buttons);
    resize(560, sizeHint().height());

    // Filled before the signals are connected, so selecting the saved row does not run
    // sourceChanged(); the call at the end of the constructor sets the initial state once.
    fillSources(SignInSetting::read());
    connect(source, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SignInDialog::sourceChanged);
    connect(keyring, QOverload<int>::of(&QComboBox::currentIndexChanged), result, &QLabel::clear);
    connect(file, &QLineEdit::textChanged, result, &QLabel::clear);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString picked = QFileDialog::getOpenFileName(this, tr("A cookies file"), file->text(),
                                                            tr("Cookies files (*.txt);;All files (*)"));
        if (!picked.isEmpty())
            file->setText(QDir::toNativeSeparators(picked));
    });
    connect(check, &QPushButton::clicked, this, &SignInDialog::startCheck);
    connect(&m_check, &QFutureWatcher<Counted>::finished, this, &SignInDialog::checkDone);
    connect(buttons, &QDialogButtonBox::accepted, this, &SignInDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SignInDialog::reject);
    sourceChanged();
}

void SignInDialog::fillSources(const SignInSetting &current)
{
    source->addItem(tr("None"), int(None));
    m_browsers = BrowserProfiles(m_home).found();
    const std::optional<BrowserSetting> now = BrowserSetting::parse(current.browser);
    int selected = 0;
    for (const BrowserProfiles::Browser &browser : m_browsers) {
        for (const BrowserProfiles::Profile &profile : browser.profiles) {
            BrowserSetting setting{browser.name, {}, profile.path, {}};
            const bool isNow = now && now->browser == setting.browser && QDir::cleanPath(now->profile) == profile.path;
            if (isNow)
                setting.container = now->container; // a Firefox container stays
            QString text = browser.title + QStringLiteral(" \u2014 ") + profile.name;
            if (!setting.container.isEmpty())
                text += tr(", container %1").arg(setting.container);
            QString unusable = browser.unreadable;
            if (!unusable.isEmpty()) {
                text += tr(" (not readable: %1; use Firefox or a cookies file)").arg(unusable);
            } else if (!setting.readsBack()) {
                unusable = profile.path.contains(QLatin1String("::"))
                               ? tr("its folder's path holds \u201c::\u201d, which the engine reads as the start of a "
                                    "container")
                               : tr("its folder's path begins or ends in a way the engine's setting cannot hold");
                text += tr(" (cannot be used: %1; rename the folder or use a cookies file)").arg(unusable);
            }
            source->addItem(text);
            const int index = source->count() - 1;
            source->setItemData(index, int(Browser), KindRole);
            source->setItemData(index, setting.text(), SettingRole);
            source->setItemData(index, browser.name, BrowserRole);
            if (!unusable.isEmpty()) {
                source->setItemData(index, unusable, Qt::ToolTipRole);
                source->setItemData(index, 0, Qt::UserRole - 1); // disabled
            }
            if (isNow)
                selected = index;
        }
    }
    if (now && selected == 0) {
        // A setting that names no profile found here stays as it is.
        source->addItem(tr("As set: %1").arg(current.browser));
        const int index = source->count() - 1;
        source->setItemData(index, int(Browser), KindRole);
        source->setItemData(index, BrowserSetting{now->browser, {}, now->profile, now->container}.text(), SettingRole);
        source->setItemData(index, now->browser, BrowserRole);
        selected = index;
    }
    source->addItem(tr("A cookies file\u2026"), int(File));
    if (!current.browser.isEmpty()) {
        if (now)
            keyring->setCurrentIndex(qMax(0, keyring->findData(now->keyring)));
    } else if (!current.cookiesFile.isEmpty()) {
        selected = source->count() - 1;
        file->setText(current.cookiesFile);
    }
    source->setCurrentIndex(selected);
}

void SignInDialog::sourceChanged()
{
    const int kind = source->currentData(KindRole).toInt();
    file->setEnabled(kind == File);
    browse->setEnabled(kind == File);
    keyring->setEnabled(kind == Browser && chromiumFamily(source->currentData(BrowserRole).toString()));
    check->setEnabled(kind != None);
    result->clear();
}

// Used by both the check and the save, so both see the same choice. None and a setting text that
// does not parse give an empty setting; otherwise either the browser or the file is passed on, not
// both.
SignInSetting SignInDialog::chosen() const
{
    const int kind = source->currentData(KindRole).toInt();
    if (kind == File)
        return {QString(), QDir::fromNativeSeparators(file->text().trimmed())};
    if (kind != Browser)
        return {};
    std::optional<BrowserSetting> setting = BrowserSetting::parse(source->currentData(SettingRole).toString());
    if (!setting)
        return {};
    // sourceChanged() enables the box only for browsers of the Chromium family; for Firefox the
    // parsed setting keeps its own keyring field.
    if (keyring->isEnabled())
        setting->keyring = keyring->currentData().toString();
    return {setting->text(), QString()};
}

void SignInDialog::startCheck()
{
    const SignInSetting now = chosen();
    if (m_check.isRunning() && sameSource(now, m_checking))
        return;
    // A check of what was chosen before gives way: its result is dropped.
    m_checking = now;
    QVariantMap settings;
    now.addTo(settings, m_home);
    check->setEnabled(false);
    result->setText(tr("Reading the cookies\u2026"));
    m_check.setFuture(QtConcurrent::run(&SignInDialog::count, settings));
}

SignInDialog::Counted SignInDialog::count(const QVariantMap &settings)
{
    Counted counted;
    counted.ok = MediaEngine::countCookies(settings, &counted.cookies, &counted.sites, &counted.error);
    const QString browser = settings.value(QStringLiteral("signin_browser")).toList().value(0).toString();
    if (counted.ok && counted.cookies == 0 && !browser.isEmpty() && RunningBrowser::isRunning(browser))
        counted.stillSaving = BrowserProfiles::titleOf(browser);
    return counted;
}

void SignInDialog::checkDone()
{
    const Counted counted = m_check.result();
    check->setEnabled(source->currentData(KindRole).toInt() != None);
    // Counted for a source no longer chosen: it says nothing of this one.
    if (!sameSource(chosen(), m_checking))
        return;
    if (!counted.ok) {
        result->setText(FailureReason::textFor(counted.error));
        result->setToolTip(FailureReason::firstLine(counted.error));
        return;
    }
    result->setToolTip(QString());
    const QString cookies = counted.cookies == 1 ? tr("1 cookie") : tr("%1 cookies").arg(counted.cookies);
    const QString sites = counted.sites == 1 ? tr("1 site") : tr("%1 sites").arg(counted.sites);
    QString text = tr("Found %1 from %2.").arg(cookies, sites);
    // A sign-in a moment ago may not be on disk yet.
    if (!counted.stillSaving.isEmpty())
        text += QLatin1Char(' ') + tr("%1 may still be saving a new sign-in: try again in a minute.").arg(counted.stillSaving);
    result->setText(text);
}

void SignInDialog::accept()
{
    std::unique_ptr<QSettings> settings = openUserSettings();
    chosen().writeTo(*settings);
    // Written out before the dialog reports acceptance, so that whoever reads the settings next
    // finds the new choice.
    settings->sync();
    QDialog::accept();
}
