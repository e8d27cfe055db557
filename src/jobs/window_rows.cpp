// Rows: the paste handler and the building of a job row.
#include "analysis/formatthread.h"
#include "app/imagepath.h"
#include "app/shadowunderlay.h"
#include "app/window.h"
#include "jobs/addresslines.h"
#include "jobs/moviewhileshown.h"
#include "jobs/rowshelf.h"
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace {
const char *const kTitleStyle = "color:#2d5283;font-family:Calibri;font-size:18px;";
const char *const kInfoStyle = "color:#797c8a;font-family:Calibri;font-size:14px;";

// Builds a label as a child of the panel, which then owns it; the geometry is in the panel's own
// coordinates. A null name leaves the object name unset.
QLabel *makeLabel(QWidget *panel, const char *name, const QRect &geometry, const QString &style, bool shown)
{
    auto *label = new QLabel(panel);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setStyleSheet(style);
    label->setVisible(shown);
    return label;
}

// Turns an image name into one complete style sheet declaration, closed with its semicolon.
QString imageStyle(const char *image)
{
    return borderImage(QString::fromLatin1(image)) + QLatin1Char(';');
}
} // namespace

void Window::buttonclicked()
{
    takeSingle(QApplication::clipboard()->text());
}

// Text without an address ends in a message and adds no row. Otherwise the whole text goes on to
// addRow() unchanged.
void Window::takeSingle(const QString &text)
{
    if (!holdsAddress(text)) {
        QMessageBox::information(this, QStringLiteral("Quillow Video Downloader"),
                                 QStringLiteral("No links in clipboard. Please copy a link from the browser "
                                                "address bar and paste it into the program. "),
                                 QMessageBox::Ok);
        return;
    }
    addRow(text);
}

// Adds a row that does not wait and returns its number, counted from 1. With analyseNow false the
// row looks the same, spinner running, but no worker is started here.
int Window::addRow(const QString &address, bool analyseNow)
{
    readArchiveAhead();
    appendRow(address, false);
    if (analyseNow)
        startAnalysis(rowFormat);
    showCount();
    return rowFormat;
}

// Grows the per-row lists by one entry each, so that row n is found at index n - 1 in all of them.
// With two rows present, globalRow goes from 2 to 3 and the new entries land at index 2. A list
// left out here would shift against the others for every later row.
int Window::appendRow(const QString &address, bool waiting)
{
    url_list.append(address);
    ++globalRow;
    ++globalTemp;
    afterFormatList.append(false);
    formatVaules1List.append(QVariantList());
    outmlpList.append(QString());
    browseFileList.append(QString());
    // Set before the row is built, because addRow() reads the number back from rowFormat.
    rowFormat = globalRow;
    buildRow(rowFormat, address, waiting);
    return rowFormat;
}

// Creates the row's widgets and appends them to the window's lists. It has to run once per row and
// in row order, since the lists are later read by row number.
void Window::buildRow(int row, const QString &address, bool waiting)
{
    const QString rowName = QString::number(row);
    // The panel has no parent yet; it is handed to the row shelf at the end, together with its
    // list item.
    auto *panel = new QWidget;
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(QStringLiteral("background-color:#ffffff;border-radius:8px;"));

    auto *thumb = makeLabel(panel, "label", {18, 15, 90, 90}, imageStyle("itemimage.png"), true);
    new ShadowUnderlay(thumb, 8);
    imageList.append(thumb);

    auto *titleLine = makeLabel(panel, "labe6", {146, 18, 630, 23}, QString::fromLatin1(kTitleStyle), true);
    // Addresses and titles come from outside: show them as typed, never as markup.
    titleLine->setTextFormat(Qt::PlainText);
    titleLine->setText(address);
    titleList.append(titleLine);

    auto *bar = new QProgressBar(panel);
    bar->setObjectName(QStringLiteral("progressBar"));
    bar->setGeometry(144, 52, 730, 12);
    bar->setStyleSheet(QStringLiteral("QProgressBar{background-color:#EDEDED;border:none;border-radius:6px;}"
                                      "QProgressBar::chunk{background-color:#93D4EE;border-radius:6px;}"));
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->hide();
    progressBarList.append(bar);

    // The buttons show only an image: the accessible name says what each does.
    auto makeButton = [&](const QRect &geometry, const char *image, const QString &accessibleName,
                          void (Window::*handler)(QPushButton *)) {
        // The object name carries the row number, and the handler receives the button itself, so a
        // click can be traced back to its row.
        auto *button = new QPushButton(panel);
        button->setObjectName(rowName);
        button->setAccessibleName(accessibleName);
        button->setGeometry(geometry);
        button->setStyleSheet(imageStyle(image));
        button->hide();
        // The lambda keeps the button and the handler by value because it outlives makeButton and
        // this method. With the window as context, the connection ends when the window does.
        connect(button, &QPushButton::clicked, this, [this, button, handler] { (this->*handler)(button); });
        return button;
    };
    // Pause, browse, start and retry share one spot with the spinner, so they start hidden and
    // only one of them should show at a time. The pause and the start button both call
    // Window::pause.
    buttonList.append(makeButton({930, 40, 45, 45}, "pause.png", tr("Pause download"), &Window::pause));
    browseList.append(makeButton({930, 40, 45, 45}, "browse.png", tr("Open folder"), &Window::browse));
    startList.append(makeButton({930, 40, 45, 45}, "start.png", tr("Resume download"), &Window::pause));
    closeList.append(makeButton({1020, 20, 20, 20}, "close.png", tr("Close row"), &Window::itemclose));
    retryList.append(makeButton({930, 40, 45, 45}, "retry.png", tr("Retry"), &Window::retry));

    const QString info = QString::fromLatin1(kInfoStyle);
    auto *speed = makeLabel(panel, "label_2", {675, 83, 90, 20}, info, true);
    // Both lists hold the same label, so a text set through one shows through the other.
    lable2List.append(speed);
    speedList.append(speed);
    lable11List.append(makeLabel(panel, "label_11", {777, 83, 100, 20}, info, false));
    auto *status = makeLabel(panel, "label_7", {170, 75, 300, 31}, info, true);
    status->setText(QStringLiteral("Analyzing..."));
    lable7List.append(status);
    lableaList.append(makeLabel(panel, "label_a", {145, 85, 15, 15}, imageStyle("analyzing.png"), true));

    // A waiting row's spinner gets its movie when the row's turn shows it.
    auto *spinner = makeLabel(panel, "label_gif", {930, 40, 45, 45}, QString(), !waiting);
    auto *movie = new MovieWhileShown(spinner, imagePath(QStringLiteral("loadgif.gif")));
    if (!waiting)
        movie->start();
    lablegifList.append(spinner);

    // These icons and texts lie over the area of the status line, x from 145 to about 470, and so
    // stay hidden while "Analyzing..." is shown.
    lable8List.append(makeLabel(panel, "label_8", {145, 83, 15, 15}, imageStyle("time.png"), false));
    etaList.append(makeLabel(panel, "label_3", {170, 82, 57, 21}, info, false));
    lable9List.append(makeLabel(panel, "label_9", {233, 84, 15, 14}, imageStyle("size.png"), false));
    totalList.append(makeLabel(panel, "label_4", {259, 82, 67, 21}, info, false));
    lable10List.append(makeLabel(panel, "label_10", {336, 84, 15, 15}, imageStyle("houzhui.png"), false));
    houzhuiList.append(makeLabel(panel, "label_5", {360, 82, 57, 21}, info, false));

    auto *item = new QListWidgetItem;
    item->setSizeHint(QSize(828, 135));
    // The list widget owns the item from here on, and the shelf gets an item that is already in
    // the list.
    listWidget->addItem(item);
    if (waiting)
        m_rowShelf->keep(item, panel);
    else
        m_rowShelf->place(item, panel);
}

// Starts the worker that analyses a row. The row must be from 1 to the number of rows, as it is
// used as index row - 1.
void Window::startAnalysis(int row)
{
    retryList.at(row - 1)->hide();
    closeList.at(row - 1)->hide();
    auto *worker = analysisWorker(row);
    // The key ends in the row number, so each row's analysis worker has a name of its own.
    storeWorker(QStringLiteral("thread_pool_format") + QString::number(row), worker);
    // Queued connections run the slots in the window's thread, where widgets may be touched. They
    // are made before start(), so no early signal is missed.
    connect(worker, &FormatThread::formatThread_signal, this, &Window::getVideo, Qt::QueuedConnection);
    connect(worker, &FormatThread::formatThread_exception, this, &Window::exception, Qt::QueuedConnection);
    connect(worker, &FormatThread::formatThread_list, this, &Window::listBatch, Qt::QueuedConnection);
    worker->start();
}
