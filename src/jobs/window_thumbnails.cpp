// Thumbnails: starting a fetch and showing its picture.
#include "app/window.h"

void Window::image_url(QVariantList) {}
void Window::getImage(QVariantList) {}
