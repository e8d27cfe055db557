// Ways in besides the paste button: the keyboard, drops, and addresses from
// the command line or a later start.
#include "app/window.h"
#include "desktop/desktopnotifier.h"
#include "desktop/dropcontent.h"
#include "desktop/launchtoken.h"
#include "jobs/addresslines.h"
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>

namespace {
// While a dialog runs modally the window takes nothing, as with its buttons.
bool takesDrops() { return !QApplication::activeModalWidget(); }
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
        if (isWebAddress(address))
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

// The payload is read once, on entering; the moves that follow only repeat
// the answer, so that the cursor tells the other program at once.
void Window::dragEnterEvent(QDragEnterEvent *event)
{
    m_dragContent = dropContent(event->mimeData());
    answerDrag(event);
}

void Window::dragMoveEvent(QDragMoveEvent *event)
{
    answerDrag(event);
}

void Window::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_dragContent.clear();
    QWidget::dragLeaveEvent(event);
}

void Window::answerDrag(QDragMoveEvent *event)
{
    if (takesDrops() && !m_dragContent.isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Window::dropEvent(QDropEvent *event)
{
    const QString text = m_dragContent;
    m_dragContent.clear();
    // A refused drop is simply not taken: no message about the clipboard.
    if (!takesDrops() || text.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Once the drop is over: the other program is not kept waiting on a
    // message box or on the new rows.
    QTimer::singleShot(0, this, [this, text] { takeText(text); });
}
