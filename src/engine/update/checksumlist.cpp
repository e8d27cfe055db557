/*
 * Picks SHA-256 digests out of checksum text, either for one named file or as the only digest
 * present. Both functions lower the case before comparing, so the same digest written twice in
 * different case is no conflict, and both answer with an empty array when in doubt.
 */
#include "engine/update/checksumlist.h"

#include <QList>
#include <QRegularExpression>

QByteArray sha256ForName(const QByteArray &sums, const QString &name)
{
    // sha256sum marks binary mode with "*" before the name.
    static const QRegularExpression line(QStringLiteral("^([0-9a-fA-F]{64}) [ *](.+)$"));
    QByteArray found;
    const QList<QByteArray> lines = sums.split('\n');
    for (QByteArray text : lines) {
        // Lists with Windows line ends would otherwise leave the "\r" in the captured name, which
        // would then match nothing.
        if (text.endsWith('\r'))
            text.chop(1);
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
        if (!match.hasMatch() || match.captured(2) != name)
            continue;
        const QByteArray hex = match.captured(1).toLower().toLatin1();
        if (!found.isEmpty() && found != hex)
            return {};
        found = hex;
    }
    return found;
}

QByteArray soleSha256(const QByteArray &text)
{
    // The lookarounds reject 64 digits cut from a longer hex run, such as a 128-digit SHA-512.
    static const QRegularExpression hex(QStringLiteral("(?<![0-9A-Fa-f])[0-9A-Fa-f]{64}(?![0-9A-Fa-f])"));
    QByteArray found;
    QRegularExpressionMatchIterator it = hex.globalMatch(QString::fromUtf8(text));
    while (it.hasNext()) {
        const QByteArray one = it.next().captured(0).toLower().toLatin1();
        if (!found.isEmpty() && found != one)
            return {};
        found = one;
    }
    return found;
}
