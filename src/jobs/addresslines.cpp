/*
 * Decides which texts count as addresses, from the loosest test, "http" anywhere, to the strict
 * one that parses the URL. Command-line arguments get the strict one, pasted lines a test in
 * between.
 */
#include "jobs/addresslines.h"
#include <QRegularExpression>
#include <QUrl>

bool holdsAddress(const QString &text) { return text.contains(QStringLiteral("http")); }

bool isWebAddress(const QString &text)
{
    // Outer blanks are refused before parsing, so the URL judged is the very text given.
    if (text.isEmpty() || text != text.trimmed())
        return false;
    const QUrl url(text);
    const QString scheme = url.scheme(); // QUrl gives it in lower case
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

QStringList addressLines(const QString &text)
{
    // "\r\n" stands first so that a Windows line end counts as one break.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    static const QRegularExpression blank(QStringLiteral("\\s"));
    QStringList addresses;
    const QStringList lines = text.split(lineBreak);
    for (const QString &line : lines) {
        // Trimming first lets an indented address pass; a blank found afterwards is inside the
        // line and rejects the whole text.
        const QString address = line.trimmed();
        if (address.isEmpty())
            continue;
        // One address a line: a line with a blank inside holds more than that.
        if (!address.startsWith(QStringLiteral("http")) || address.contains(blank))
            return {};
        addresses.append(address);
    }
    return addresses.size() >= 2 ? addresses : QStringList();
}

QStringList commandLineAddresses(const QStringList &arguments)
{
    QStringList addresses;
    for (int i = 1; i < arguments.size(); ++i) {
        if (isWebAddress(arguments.at(i)))
            addresses.append(arguments.at(i));
    }
    return addresses;
}
