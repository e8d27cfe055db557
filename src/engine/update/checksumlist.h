#pragma once
#include <QByteArray>
#include <QString>

// The SHA-256 that a sums file ("<hex>  <name>" per line, as sha256sum
// writes it) gives for one file name, in lower-case hex. Empty when the name
// has no line, or has lines that disagree.
QByteArray sha256ForName(const QByteArray &sums, const QString &name);

// The one SHA-256 a checksum file holds, whatever its layout ("<hex>  <name>"
// or a "Hash : <HEX>" listing), in lower-case hex. Empty when it holds none,
// or more than one that differ.
QByteArray soleSha256(const QByteArray &text);
