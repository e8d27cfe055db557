// The analysis outcome: opening the format dialog and taking its result.
#include "app/window.h"
#include "formats/formatdialog.h"

void Window::getVideo(QVariantList) {}
void Window::formatFinish(QVariantList) {}
