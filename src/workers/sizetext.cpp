#include "workers/sizetext.h"

QString format_bytes(std::optional<double>) { return QString(); }
QString format_bytes(const QString &) { return QString(); }
QString format_speed(std::optional<double>) { return QString(); }
