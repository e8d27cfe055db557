#pragma once
#include <QList>
#include <QString>

// Where a title may be cut without parting what a reader sees as one
// character: a flag's two letters, an emoji from its skin tone, a sequence
// joined by zero-width joiners, a letter from its accents. These are the
// grapheme-cluster boundaries, counted in code points as the engine's
// Python strings count; 0 and the title's length are always among them.
QList<int> graphemeCutsInCodePoints(const QString &text);
