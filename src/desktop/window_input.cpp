// Ways in besides the paste button: the keyboard, drops, and addresses from
// the command line or a later start.
#include "app/window.h"
#include "desktop/desktopnotifier.h"
#include "desktop/launchtoken.h"
#include "jobs/addresslines.h"
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

namespace {
// What a drop carries as text: the links it holds, one a line, or its plain
// text. Empty for anything else, and for files, which also carry links.
QString droppedText(const QMimeData *data)
{
    if (!data)
        return QString();
    if (data->hasUrls()) {
        QStringList links;
        const QList<QUrl> urls = data->urls();
        for (const QUrl &url : urls) {
            if (url.isLocalFile())
                return QString();
            links.append(url.toString());
        }
        if (!links.isEmpty())
            return links.join(QLatin1Char('\n'));
    }
    return data->hasText() ? data->text() : QString();
}

bool takesDrop(const QMimeData *data)
{
    // While a dialog runs modally the window takes nothing, as with its buttons.
    return !QApplication::activeModalWidget() && !droppedText(data).isEmpty();
}

// The cursor tells the other program, on entering and on every move, whether
// a drop here would be taken.
void answerDrag(QDragMoveEvent *event)
{
    if (takesDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}
} // namespace

void Window::setUpConveniences()
{
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &Window::pasteFromKeyboard);
    }
    setAcceptDrops(true);
    m_notifier = new DesktopNotifier(this);
    connect(m_notifier, &DesktopNotifier::activated, this, &Window::bringToFront);
}

void Window::pasteFromKeyboard()
{
    takeText(QApplication::clipboard()->text());
}

void Window::takeText(const QString &text)
{
    const QStringList lines = addressLines(text);
    if (lines.isEmpty())
        takeSingle(text);
    else
        addBatch(lines);
}

void Window::takeAddresses(const QStringList &addresses)
{
    QStringList taken;
    for (const QString &address : addresses) {
        if (holdsAddress(address))
            taken.append(address);
    }
    addBatch(taken);
}

void Window::handOver(const QStringList &addresses)
{
    takeAddresses(addresses);
    bringToFront();
}

void Window::bringToFront()
{
    LaunchToken::adoptBy(this);
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    // An open dialog stays above the window it belongs to.
    if (QWidget *dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
    }
}

void Window::dragEnterEvent(QDragEnterEvent *event)
{
    answerDrag(event);
}

void Window::dragMoveEvent(QDragMoveEvent *event)
{
    answerDrag(event);
}

void Window::dropEvent(QDropEvent *event)
{
    if (!takesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    const QString text = droppedText(event->mimeData());
    event->acceptProposedAction();
    // Once the drop is over: the other program is not kept waiting on a
    // message box or on the new rows.
    QTimer::singleShot(0, this, [this, text] { takeText(text); });
}
