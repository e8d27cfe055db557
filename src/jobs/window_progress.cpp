// Progress: what each download report shows in its row.
#include "app/window.h"

void Window::add_to_table(QVariantList) {}
