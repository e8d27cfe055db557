/*
 * Reduces a drop to text holding only web addresses, or to an empty string when it is refused.
 * Pictures are ruled out first, then a list of links is tried, and plain text comes last. One
 * unfit entry refuses the whole drop, so a mixed one is never taken in part.
 */
#include "desktop/dropcontent.h"
#include "jobs/addresslines.h"
#include <QMimeData>
#include <QStringList>
#include <QUrl>

namespace {
bool carriesPicture(const QMimeData *data)
{
    if (data->hasImage())
        return true;
    const QStringList formats = data->formats();
    for (const QString &format : formats) {
        if (format.startsWith(QLatin1String("image/")))
            return true;
    }
    return false;
}

bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}
} // namespace

QString dropContent(const QMimeData *data)
{
    if (!data || carriesPicture(data))
        return QString();
    // An empty list of links falls through to the text below.
    if (data->hasUrls()) {
        QStringList links;
        const QList<QUrl> urls = data->urls();
        for (const QUrl &url : urls) {
            if (!isWebLink(url))
                return QString();
            // Decoded, "%20" would turn into a space and split the line.
            links.append(url.toString(QUrl::FullyEncoded));
        }
        if (!links.isEmpty())
            return links.join(QLatin1Char('\n'));
    }
    // Text is taken only as web addresses: one, or one a line.
    const QString text = data->hasText() ? data->text().trimmed() : QString();
    const QStringList lines = addressLines(text);
    for (const QString &line : lines) {
        if (!isWebAddress(line))
            return QString();
    }
    // With no lines found, the text as a whole must be an address. What is returned is the trimmed
    // text itself, not the lines joined again.
    return !lines.isEmpty() || isWebAddress(text) ? text : QString();
}
