#pragma once
#include <QString>
#include <QStringList>

// The rule a pasted text has always had: it is an address when "http"
// appears in it anywhere (case matters), and then the whole text is taken.
bool holdsAddress(const QString &text);

// A web address the program may fetch: an http or https URL with a host,
// and nothing around it. Everything that arrives without the user's paste
// (the command line, a later start, a drop, the kept jobs) must be one.
bool isWebAddress(const QString &text);

// Text of two or more non-empty lines, each holding one address that starts
// with "http", splits into those addresses in order. Anything else gives an
// empty list and is left to the single-address rule.
QStringList addressLines(const QString &text);

// The web addresses among the program's arguments (the program name
// excluded); anything else is passed over.
QStringList commandLineAddresses(const QStringList &arguments);
