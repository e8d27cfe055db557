#pragma once
#include <QString>
#include <QStringList>

// The rule a pasted text has always had: it is an address when "http"
// appears in it anywhere (case matters), and then the whole text is taken.
bool holdsAddress(const QString &text);

// Text of two or more non-empty lines, each holding one address that starts
// with "http", splits into those addresses in order. Anything else gives an
// empty list and is left to the single-address rule.
QStringList addressLines(const QString &text);

// The addresses among the program's arguments (the program name excluded),
// taken by the single-address rule; anything else is passed over.
QStringList commandLineAddresses(const QStringList &arguments);
