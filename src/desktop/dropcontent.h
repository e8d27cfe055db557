#pragma once
#include <QString>

class QMimeData;

// What a drop onto the window would give: its web links (http and https
// only, kept fully encoded), one a line, or its text when that holds an
// address. Empty for anything the window does not take: files, a picture
// dragged out of a page (its image comes with a link to it), links of other
// schemes, text without an address.
QString dropContent(const QMimeData *data);
