#pragma once
#include <QString>

class QMimeData;

// What a drop onto the window would give: its web links (http and https
// with a host only, kept fully encoded), one a line, or its text when that
// is a web address or several, one a line. Empty for anything the window
// does not take: files, a picture dragged out of a page (its image comes
// with a link to it), links of other schemes, text that is anything but web
// addresses.
QString dropContent(const QMimeData *data);
