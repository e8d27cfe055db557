/*
 * Builds the main window's fixed 1200 by 800 layout straight into the widget it is given. The
 * backdrop fills that widget, the content panel lies on the backdrop, and the button, list and
 * count labels are placed in the panel's coordinates. Window runs setupUi before it creates its
 * title bar, so the bar is stacked above the backdrop, and it later rewrites the count label
 * itself.
 */
#include "app/untitled.h"
#include "app/shadowunderlay.h"
#include "app/imagepath.h"
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace {
QString listStyle()
{
    // The zero height of add-line and sub-line leaves the scroll bar without arrow buttons, and
    // min-height keeps its handle large enough to grab in a long list.
    return QStringLiteral(
        "QListWidget{border:none;background-color:#ffffff;border-radius:8px;}"
        "QListWidget::item{padding-left:15px;padding-right:15px;padding-top:15px;padding-bottom:0px;"
        "border-radius:8px;}"
        "QScrollBar:vertical{width:14px;margin:0px;padding:0px;background:#EDEDED;border-radius:4px;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:#EDEDED;border-radius:4px;}"
        "QScrollBar::handle:vertical{background:#99C2F3;min-height:20px;border-radius:4px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{background:#EDEDED;height:0px;"
        "border-radius:4px;}");
}
} // namespace

void Ui_Form::setupUi(QWidget *Form)
{
    Form->setObjectName(QStringLiteral("Form"));
    Form->resize(1200, 800);

    backdrop = new QWidget(Form);
    backdrop->setGeometry(0, 0, 1200, 800);
    backdrop->setAttribute(Qt::WA_StyledBackground, true);
    // Qt reads eight digits as alpha first: 33 is 51 of 255, a black of about 20 percent. A rule
    // without a selector also reaches child widgets, so the panel sets a background of its own.
    backdrop->setStyleSheet(QStringLiteral("background-color:#33000000;border:none;"));

    contentPanel = new QWidget(backdrop);
    // Leaves one pixel of backdrop visible at the left, right and bottom as a thin edge (1 + 1198
    // = 1199 of 1200), and none at the top.
    contentPanel->setGeometry(1, 0, 1198, 799);
    contentPanel->setAttribute(Qt::WA_StyledBackground, true);
    contentPanel->setStyleSheet(QStringLiteral("background-color:#ffffff;border:none;"));

    // Needs the size set by resize above, since the position is worked out from it.
    center(Form);

    pushButton = new QPushButton(contentPanel);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setGeometry(50, 82, 150, 40);
    pushButton->setStyleSheet(QStringLiteral("QPushButton{%1;color:#ffffff;font-family:Calibri;font-size:20px;}"
                                             "QPushButton:pressed{%2;}")
                                  .arg(borderImage(QStringLiteral("bn150X40.png")),
                                       borderImage(QStringLiteral("bn150X40-hover.png"))));

    listWidget = new QListWidget(contentPanel);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setGeometry(50, 140, 1100, 580);
    listWidget->setStyleSheet(listStyle());
    // The list repaints with every progress report: its shadow is painted
    // from beneath instead of re-rendered with it.
    new ShadowUnderlay(listWidget, 8);

    label = new QLabel(contentPanel);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(82, 745, 200, 25);
    label->setStyleSheet(QStringLiteral("color:#2d5283;font-family:Calibri;font-size:18px;"));
    label->setText(QStringLiteral("Total: 0 video(s)"));

    label_total = new QLabel(contentPanel);
    label_total->setObjectName(QStringLiteral("label_total"));
    label_total->setGeometry(54, 750, 16, 16);
    label_total->setStyleSheet(borderImage(QStringLiteral("total.png")));

    retranslateUi(Form);
    // Form is known here only as a QWidget, so the slot is looked up by name at run time. Renaming
    // buttonclicked() in Window would still compile, but the button would then do nothing.
    QObject::connect(pushButton, SIGNAL(clicked()), Form, SLOT(buttonclicked()));
}

void Ui_Form::center(QWidget *Form)
{
    // Without a primary screen the window stays where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        Form->move(centredPosition(screen->geometry().size(), Form->size()));
}

// A 1920 by 1080 screen and a 1200 by 800 window give (360, 140). A screen smaller than the window
// gives a negative coordinate: a height of 768 gives -16.
QPoint Ui_Form::centredPosition(const QSize &screen, const QSize &window)
{
    // Halves are truncated toward zero; the screen's own origin is not added.
    return QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
}

// Uses pushButton, so it can run only after setupUi has created it.
void Ui_Form::retranslateUi(QWidget *)
{
    pushButton->setText(QApplication::translate("Form", "+ Paste URL"));
}
