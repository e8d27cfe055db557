/*
 * Sorts an engine message into a kind by searching it for known phrases in table order, then
 * answers with the translated sentence for that kind. A message without a known phrase is shown as
 * its own first line, stripped of prefixes and shortened. Nothing is remembered between calls, so
 * the order of the table settles every message that holds several phrases.
 */
#include "engine/failurereason.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

namespace {
using Kind = FailureReason::Kind;

// The text is read as Latin-1 when it is compared, so a new marker has to stay within that
// character set.
struct Marker {
    Kind kind;
    const char *text; // found anywhere in the message, case ignored
};

// The first marker found decides, so the narrower kinds come first: a
// cookie failure and a bot check both mention cookies, an age gate and a
// private video both ask the visitor to sign in. Every marker is a piece of
// the engine's own messages (or of the system's, which the engine passes on).
const Marker kMarkers[] = {
    // Reading the cookies (our adapter's wrapper and the engine's own words).
    {Kind::Cookies, "CookiesUnreadable"},
    {Kind::Cookies, "CookieLoadError"},
    {Kind::Cookies, "failed to load cookies"},
    {Kind::Cookies, "cookies database"},
    {Kind::Cookies, "unknown browser:"},
    {Kind::Cookies, "unsupported browser specified for cookies"},
    {Kind::Cookies, "failed to decrypt"},
    {Kind::Cookies, "secretstorage"},
    {Kind::Cookies, "keyring"},
    {Kind::Cookies, "Netscape format"},
    {Kind::Cookies, "Netscape formatted"},
    {Kind::Cookies, "database is locked"},
    {Kind::Cookies, "Could not copy Chrome cookie database"},
    // The disk, whatever the engine was writing.
    {Kind::DiskFull, "No space left on device"},
    {Kind::DiskFull, "not enough space on the disk"},
    {Kind::DiskFull, "Disk quota exceeded"},
    {Kind::NameTooLong, "File name too long"},
    {Kind::NameTooLong, "filename or extension is too long"},
    // The site's JavaScript challenge, or no runtime to solve it.
    {Kind::JsChallenge, "n challenge"},
    {Kind::JsChallenge, "nsig extraction failed"},
    {Kind::JsChallenge, "Signature extraction failed"},
    {Kind::JsChallenge, "Signature solving failed"},
    {Kind::JsChallenge, "challenge solver"},
    {Kind::JsChallenge, "Only images are available"},
    {Kind::JsChallenge, "JavaScript runtime"},
    // Who may watch.
    {Kind::AgeRestricted, "confirm your age"},
    {Kind::AgeRestricted, "age-restricted"},
    {Kind::AgeRestricted, "age restricted"},
    {Kind::AgeRestricted, "inappropriate for some users"},
    {Kind::Private, "Private video"},
    {Kind::Private, "video is private"},
    {Kind::Private, "members only"},
    {Kind::Private, "members-only"},
    {Kind::Private, "channel's members"},
    {Kind::Private, "Join this channel"},
    {Kind::SignIn, "not a bot"},
    {Kind::SignIn, "Sign in to confirm"},
    {Kind::SignIn, "Please sign in"},
    {Kind::SignIn, "only available for registered users"},
    {Kind::SignIn, "Login details are needed"},
    {Kind::SignIn, "requires login"},
    {Kind::SignIn, "--cookies for the authentication"},
    {Kind::SignIn, "--cookies-from-browser"},
    {Kind::Country, "not available from your location"},
    {Kind::Country, "available in your country"},
    {Kind::Country, "geo restriction"},
    {Kind::Country, "geo-restriction"},
    {Kind::Country, "GeoRestrictedError"},
    // What the server answered.
    {Kind::RateLimited, "HTTP Error 429"},
    {Kind::RateLimited, "Too Many Requests"},
    {Kind::Forbidden, "HTTP Error 403"},
    {Kind::NotFound, "HTTP Error 404"},
    {Kind::Unsupported, "Unsupported URL"},
    // No way to the site at all.
    {Kind::Network, "Name or service not known"},
    {Kind::Network, "Temporary failure in name resolution"},
    {Kind::Network, "nodename nor servname provided"},
    {Kind::Network, "getaddrinfo failed"},
    {Kind::Network, "No address associated with hostname"},
    {Kind::Network, "Network is unreachable"},
    {Kind::Network, "No route to host"},
    {Kind::Network, "Connection refused"},
    {Kind::Network, "actively refused"},
};

// Looks the sentence up under the context "FailureReason", which the translation files must use
// too; without a matching translation the English text comes back.
QString tr(const char *text)
{
    return QCoreApplication::translate("FailureReason", text);
}
} // namespace

FailureReason::Kind FailureReason::kindOf(const QString &engineMessage)
{
    // The whole message is searched, not just its first line. "Sign in to confirm your age" holds
    // both "confirm your age" and "Sign in to confirm"; the age marker stands earlier in the
    // table, so the result is AgeRestricted and not SignIn. Moving a row can therefore change the
    // answer for messages that matched before.
    for (const Marker &marker : kMarkers)
        if (engineMessage.contains(QLatin1String(marker.text), Qt::CaseInsensitive))
            return marker.kind;
    // An empty message ends here as well, since no marker is empty.
    return Kind::Other;
}

QString FailureReason::firstLine(const QString &engineMessage)
{
    // The first trim drops leading blank lines, which would otherwise make the first section
    // empty; the second drops what is left at the line's end, such as a carriage return.
    QString line = engineMessage.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    // "DownloadError: ERROR: [generic] x: ..." -> "[generic] x: ..."
    static const QRegularExpression typeName(QStringLiteral("^[A-Z][A-Za-z0-9_.]*: "));
    // Anchored to the start, so one prefix goes at most, and "[generic] x: ..." stays whole
    // because it begins with a bracket. A message that starts with "ERROR: " directly loses it
    // here already, as that fits the pattern too; the next check serves the case where a type name
    // stood before it.
    line.remove(typeName);
    if (line.startsWith(QLatin1String("ERROR: ")))
        line = line.mid(7);
    const int kMost = 300; // a tooltip, not a log
    // The ellipsis counts towards the limit: 300 characters stay as they are, while 301 become the
    // first 299 and the ellipsis, 300 again.
    if (line.size() > kMost)
        line = line.left(kMost - 1) + QChar(0x2026);
    return line;
}

QString FailureReason::textFor(const QString &engineMessage)
{
    // There is no default label, so a compiler can warn when a kind is added to the enum without a
    // sentence here.
    switch (kindOf(engineMessage)) {
    case Kind::SignIn:
        return tr("This site asks you to sign in. Choose your browser under Sign in\u2026 in the menu.");
    case Kind::Private:
        return tr("This video is private or for members only. Sign in with an account that may watch it: "
                  "Sign in\u2026 in the menu.");
    case Kind::AgeRestricted:
        return tr("This video is age-restricted. Sign in with an account old enough to watch it: "
                  "Sign in\u2026 in the menu.");
    case Kind::Country:
        return tr("This video is not available in your country. Try it from a connection in a country "
                  "where the site offers it.");
    case Kind::Unsupported:
        return tr("This address is not a video page the program knows. Copy the address of the video's own page.");
    case Kind::NotFound:
        return tr("The site says this page does not exist (404). Check the address: the video may have been removed.");
    // Reached only when no narrower marker matched: a 403 message that also mentions a geo
    // restriction has already become Country.
    case Kind::Forbidden:
        return tr("The site refused access (403). If the video needs an account, choose your browser under "
                  "Sign in\u2026 in the menu.");
    case Kind::RateLimited:
        return tr("The site says there were too many requests (429). Wait a while, then retry.");
    case Kind::Network:
        return tr("The site could not be reached. Check your network connection, then retry.");
    // A missing runtime and a failed solver share this kind, hence the two remedies in one
    // sentence.
    case Kind::JsChallenge:
        return tr("The site's JavaScript challenge could not be solved. Install deno and retry, "
                  "or wait for an engine update.");
    // Covers a locked database as well as an unknown browser or a malformed cookies file, so the
    // sentence offers both closing the browser and choosing another source.
    case Kind::Cookies:
        return tr("Your browser's cookies could not be read. Close the browser and retry, or choose another "
                  "browser or a cookies file under Sign in\u2026 in the menu.");
    case Kind::DiskFull:
        return tr("The disk is full. Free some space, then retry.");
    case Kind::NameTooLong:
        return tr("The file name is too long for this folder. Choose a folder with a shorter path.");
    case Kind::Other:
        break;
    }
    // Only Other gets here; an empty message gives an empty text.
    return firstLine(engineMessage);
}
