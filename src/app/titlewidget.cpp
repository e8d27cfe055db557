#include "app/titlewidget.h"
#include "app/imagepath.h"
#include "app/signindialog.h"
#include "prefs/preferencesdialog.h"
#include "buildsettings.h"
#include <QCursor>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

namespace {
const char *const kMenuStyle =
    "QMenu{background-color: rgb(255,255,255);color: rgb(255,255,255);border: 1px solid #33000000;}"
    "QMenu::item{background-color: rgb(255,255,255);color: rgb(140,150,155);padding:8px 40px;font-size:13px;}"
    "QMenu::item::selected{background-color: rgb(49,154,226);color: rgb(255,255,255);}"
    "QMenu::icon{padding: 0px 10px;}";

struct HelpEntry {
    const char *text;
    const char *path;
};
const HelpEntry kHelpEntries[] = {
    {"User Guide", "/guide.html"}, {"Review", "/reviews.html"}, {"FAQs", "/faq.html"},
    {"Support", "/contact-us.html"}, {"Home", ""}, {"About", ""},
};

void openInBrowser(const QUrl &address)
{
    // Whether a browser came up is not our concern: nothing is reported.
    QDesktopServices::openUrl(address);
}

TitleWidget::PageOpener &pageOpener()
{
    static TitleWidget::PageOpener opener = openInBrowser;
    return opener;
}

QString imageStyle(const char *image) { return borderImage(QString::fromLatin1(image)) + QLatin1Char(';'); }
} // namespace

TitleWidget::TitleWidget(QWidget *window) : QWidget(window), m_window(window)
{
    setStyleSheet(QString::fromLatin1(kMenuStyle));
    buildBar();
}

void TitleWidget::buildBar()
{
    // A child of the window, not of this widget: created now, it lies above
    // both, and a press it does not take goes straight on to the window's drag.
    bar = new QWidget(m_window);
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("background-color: #1D2645;"));
    bar->setGeometry(0, 0, 1200, 52);

    label = new QLabel(bar);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(35, 1, 315, 49);
    label->setStyleSheet(imageStyle("header-logo.png"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents, true);

    label_3 = barButton("label_3", {1069, 22, 15, 11}, "menu.png");
    label_4 = barButton("label_4", {1113, 26, 14, 2}, "min.png");
    label_5 = barButton("label_5", {1149, 23, 11, 11}, "close.png");
    // Images only: screen readers need to be told what they do.
    label_3->setAccessibleName(tr("Help menu"));
    label_4->setAccessibleName(tr("Minimize"));
    label_5->setAccessibleName(tr("Close"));
    label_line = barButton("label_line", {1039, 0, 1, 50}, "line.png");

    connect(label_3, &QPushButton::clicked, this, &TitleWidget::menu);
    connect(label_4, &QPushButton::clicked, m_window, &QWidget::showMinimized);
    connect(label_5, &QPushButton::clicked, m_window, &QWidget::close);
    bar->show();
}

QPushButton *TitleWidget::barButton(const char *name, const QRect &geometry, const char *image)
{
    auto *button = new QPushButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setStyleSheet(imageStyle(image));
    return button;
}

void TitleWidget::menu()
{
    // A fresh menu on every click; it goes away once it has closed.
    auto *popup = new QMenu(this);
    const QString base = QString::fromUtf8(BuildSettings::siteBase);
    for (const HelpEntry &entry : kHelpEntries) {
        const QUrl address(base + QString::fromLatin1(entry.path));
        QAction *action = popup->addAction(QString::fromLatin1(entry.text));
        connect(action, &QAction::triggered, this, [address] { openPage(address); });
    }
    // Where the cookies for signed-in visits come from.
    QAction *signIn = popup->addAction(tr("Sign in\u2026"));
    connect(signIn, &QAction::triggered, this, &TitleWidget::openSignIn);
    QAction *preferences = popup->addAction(tr("Preferences…"));
    connect(preferences, &QAction::triggered, this, &TitleWidget::openPreferences);
    connect(popup, &QMenu::aboutToHide, popup, &QObject::deleteLater);
    popup->popup(QCursor::pos());
}

void TitleWidget::openSignIn()
{
    // Window-modal: the rows go on updating behind it.
    auto *dialog = new SignInDialog(m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

void TitleWidget::openPreferences()
{
    // Modal like the format dialog; the rows go on updating behind it.
    auto *dialog = new PreferencesDialog(m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void TitleWidget::setPageOpener(PageOpener opener)
{
    pageOpener() = opener ? std::move(opener) : PageOpener(openInBrowser);
}

void TitleWidget::openPage(const QUrl &address) { pageOpener()(address); }
