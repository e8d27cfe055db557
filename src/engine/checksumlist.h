#pragma once
#include <QByteArray>
#include <QString>

// The SHA-256 that a sums file ("<hex>  <name>" per line, as sha256sum
// writes it) gives for one file name, in lower-case hex. Empty when the name
// has no line, or has lines that disagree.
QByteArray sha256ForName(const QByteArray &sums, const QString &name);
