#include "analysis/httpproxy.h"

#include <QUrl>

std::optional<QNetworkProxy> httpProxyFor(const std::optional<QString> &port)
{
    if (!port)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // The port text comes unchecked from the connection settings; one that
    // does not make an address is a proxy that cannot be reached.
    const QUrl address(QStringLiteral("http://127.0.0.1:") + *port, QUrl::StrictMode);
    if (!address.isValid() || address.host() != QLatin1String("127.0.0.1"))
        return std::nullopt;
    return QNetworkProxy(QNetworkProxy::HttpProxy, address.host(), quint16(address.port(80)));
}
