#pragma once
#include <QNetworkProxy>
#include <QString>
#include <optional>

// The HTTP proxy for the program's own requests (thumbnails, the engine
// update): none when no local proxy is set, that proxy on 127.0.0.1 when one
// is, and nothing at all when its port text does not make an address.
std::optional<QNetworkProxy> httpProxyFor(const std::optional<QString> &port);
