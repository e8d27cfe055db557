#include "engine/graphemecuts.h"
#include <QTextBoundaryFinder>

QList<int> graphemeCutsInCodePoints(const QString &text)
{
    QList<int> cuts{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int unit = 0;      // position in UTF-16 units
    int codePoint = 0; // the same position in code points
    for (int boundary = finder.toNextBoundary(); boundary > 0; boundary = finder.toNextBoundary()) {
        while (unit < boundary) {
            // A pair of surrogates is one code point; a lone one counts alone, as in Python.
            const bool pair = text.at(unit).isHighSurrogate() && unit + 1 < text.size() && text.at(unit + 1).isLowSurrogate();
            unit += pair ? 2 : 1;
            ++codePoint;
        }
        cuts.append(codePoint);
    }
    return cuts;
}
