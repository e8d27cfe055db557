#include "app/window.h"
#include "jobs/archives.h"
#include "app/titlewidget.h"
#include "jobs/rowshelf.h"
#include "workers/downloadthread.h"
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>

int Window::globalRow = 0;
int Window::globalTemp = 0;

static void initImages() { Q_INIT_RESOURCE(images); }

Window::Window() : QWidget(nullptr)
{
    initImages();
    Flag = false;
    setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    setFixedSize(1200, 800);
    title = new TitleWidget(this);
    title->setGeometry(0, 0, 1200, 39);
    m_rowShelf = new RowShelf(listWidget);
    m_archives = new Archives(this);
    setUpConveniences();
}

Window::~Window()
{
    keepJobsNow();
    // A paused download would otherwise stay held for ever; workers still
    // running are released once their threads end.
    const auto workers = thread_pool.values();
    for (QThread *worker : workers) {
        if (auto *download = qobject_cast<Download *>(worker))
            download->setStart1True();
        disconnect(worker, nullptr, this, nullptr);
        retireWorker(worker);
    }
    thread_pool.clear();
}

void Window::storeWorker(const QString &key, QThread *worker)
{
    QThread *previous = thread_pool.value(key, nullptr);
    thread_pool.insert(key, worker);
    if (previous && previous != worker)
        retireWorker(previous);
}

void Window::retireWorker(QThread *worker)
{
    // A worker object is never destroyed while its thread runs.
    // Connect first: a thread that ends between a check and the connection
    // would otherwise never be freed.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    if (worker->isFinished() || !worker->isRunning())
        worker->deleteLater();
}

void Window::showCount()
{
    label->setText(QStringLiteral("Total: ") + QString::number(globalTemp) + QStringLiteral(" video(s)"));
}

int Window::rowOf(QPushButton *btn) { return btn->objectName().toInt(); }

void Window::mousePressEvent(QMouseEvent *event)
{
    dragPress(this, event);
}

void Window::mouseMoveEvent(QMouseEvent *event)
{
    dragMove(this, event);
}

void Window::mouseReleaseEvent(QMouseEvent *)
{
    dragRelease();
}
