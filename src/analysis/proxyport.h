#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Trimmed text between the first `start` and the next `end` after it.
std::optional<QString> txt_wrap_by(const QString &start, const QString &end, const QString &text);
// Printed form of a byte string: b'...' with escapes for unprintable bytes.
QString printedBytes(const QByteArray &bytes);
// Port of a local proxy found in a connection-settings value, or none.
std::optional<QString> proxyPortFromBytes(const QByteArray &bytes);
// Reads the connection settings of the current user and returns the port, or none.
std::optional<QString> read_proxy_port();
