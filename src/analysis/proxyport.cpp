#include "analysis/proxyport.h"

std::optional<QString> txt_wrap_by(const QString &, const QString &, const QString &) { return std::nullopt; }
QString printedBytes(const QByteArray &) { return QString(); }
std::optional<QString> proxyPortFromBytes(const QByteArray &) { return std::nullopt; }
std::optional<QString> read_proxy_port() { return std::nullopt; }
