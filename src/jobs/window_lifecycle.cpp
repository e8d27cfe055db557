// Row controls: analysis failure, download start, retry, pause, close, open folder.
#include "app/window.h"
#include "workers/downloadthread.h"
#include <QPushButton>

void Window::exception(QVariantList) {}
void Window::download_url(const QVariantList &, const QString &, bool, int) {}
void Window::retry(QPushButton *) {}
void Window::itemclose(QPushButton *) {}
void Window::browse(QPushButton *) {}
void Window::pause(QPushButton *) {}
