/*
 * Turns the message of a failed engine call into a translated sentence with advice for the user.
 * Control runs from textFor to kindOf, which first looks up the tag at the head of the message
 * and, when that settles nothing, searches the remaining words for known phrases. The kind found
 * picks the sentence; without one, the user gets a shortened first line of the message itself. One
 * shared pattern defines what a tag looks like, both when it is put on and when it is read or
 * stripped. The functions share no changing state, just constant tables and patterns, so calls
 * need no order.
 */
#include "engine/failurereason.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

namespace {
using Kind = FailureReason::Kind;

// What the engine side raised, by its tag. HTTP statuses are read apart.
const QHash<QString, Kind> &kindsByTag()
{
    // Built on the first call and then kept. Keys are compared whole and with case, so a tag
    // spelled differently from the engine side's counts as unknown and the message's words decide
    // instead. An "http:" entry here would never be found, because kindOfTag returns before it
    // reaches this table.
    static const QHash<QString, Kind> kinds{
        {QStringLiteral("class:GeoRestrictedError"), Kind::Country},
        {QStringLiteral("class:UnsupportedError"), Kind::Unsupported},
        {QStringLiteral("net:dns"), Kind::NoSuchHost},
        {QStringLiteral("net:tls"), Kind::SecureConnection},
        {QStringLiteral("net:timeout"), Kind::Network},
        {QStringLiteral("errno:ECONNREFUSED"), Kind::Network},
        {QStringLiteral("errno:ECONNRESET"), Kind::Network},
        {QStringLiteral("errno:ECONNABORTED"), Kind::Network},
        {QStringLiteral("errno:ETIMEDOUT"), Kind::Network},
        {QStringLiteral("errno:ENETUNREACH"), Kind::Network},
        {QStringLiteral("errno:ENETDOWN"), Kind::Network},
        {QStringLiteral("errno:EHOSTUNREACH"), Kind::Network},
        {QStringLiteral("errno:EHOSTDOWN"), Kind::Network},
        {QStringLiteral("errno:ENOSPC"), Kind::DiskFull},
        {QStringLiteral("errno:EDQUOT"), Kind::DiskFull},
        {QStringLiteral("errno:ENAMETOOLONG"), Kind::NameTooLong},
        {QStringLiteral("errno:EACCES"), Kind::NoPermission},
        {QStringLiteral("errno:EPERM"), Kind::NoPermission},
        {QStringLiteral("errno:EROFS"), Kind::NoPermission},
        {QStringLiteral("cookies:filemissing"), Kind::CookiesFileMissing},
        {QStringLiteral("cookies:damaged"), Kind::CookiesFileDamaged},
        {QStringLiteral("cookies:decrypt"), Kind::CookiesUndecryptable},
        {QStringLiteral("cookies:keyring"), Kind::KeyringMissing},
        {QStringLiteral("cookies:locked"), Kind::CookiesLocked},
        {QStringLiteral("cookies:browser"), Kind::BrowserNotFound},
        {QStringLiteral("cookies:other"), Kind::Cookies},
    };
    return kinds;
}

// An empty result means that the status explains nothing by itself, and kindOf then goes on to the
// words: 503 gives ServerError, while 400 gives no kind.
std::optional<Kind> kindOfStatus(int status)
{
    switch (status) {
    case 401:
        return Kind::SignIn;
    case 403:
        return Kind::Forbidden;
    case 404:
        return Kind::NotFound;
    case 410:
        return Kind::Gone;
    case 429:
        return Kind::RateLimited;
    default:
        break;
    }
    // Reached for statuses without a case of their own; both ends of the range count, so 500 and
    // 599 are server errors and 600 is not.
    if (status >= 500 && status <= 599)
        return Kind::ServerError;
    return std::nullopt;
}

// Takes the bare tag, without its angle brackets. An empty tag is in neither group and so gives no
// kind, which lets kindOf pass on the result of tagOf unchecked.
std::optional<Kind> kindOfTag(const QString &tag)
{
    if (tag.startsWith(QLatin1String("http:"))) {
        bool number = false;
        // Skips the five characters of "http:", so "http:403" leaves "403". A tag such as
        // "http:abc" matches the tag pattern but is no number, and it yields no kind rather than
        // being taken for status 0.
        const int status = tag.mid(5).toInt(&number);
        return number ? kindOfStatus(status) : std::nullopt;
    }
    const auto found = kindsByTag().constFind(tag);
    if (found == kindsByTag().constEnd())
        return std::nullopt;
    return *found;
}

// The text is compared as Latin-1, so a phrase with characters outside that set would not match;
// the ones below are plain ASCII.
struct Marker {
    Kind kind;
    const char *text; // found anywhere in the message, case ignored
};

// The engine's fixed English words, for failures no tag explains (a site's
// refusal the engine passes on as text). The first marker found decides,
// so the narrower kinds come first: a cookie failure and a bot check both
// mention cookies, an age gate and a private video both ask the visitor to
// sign in.
const Marker kMarkers[] = {
    // Reading the cookies: the engine's words, then our adapter's wrapper.
    {Kind::KeyringMissing, "secretstorage"},
    {Kind::CookiesLocked, "database is locked"},
    {Kind::CookiesLocked, "Could not copy Chrome cookie database"},
    {Kind::BrowserNotFound, "unknown browser:"},
    {Kind::BrowserNotFound, "unsupported browser specified for cookies"},
    {Kind::BrowserNotFound, "cookies database in"},
    {Kind::CookiesUndecryptable, "failed to decrypt"},
    {Kind::CookiesFileDamaged, "Netscape format"},
    {Kind::CookiesFileDamaged, "Netscape formatted"},
    {Kind::Cookies, "CookiesUnreadable"},
    {Kind::Cookies, "CookieLoadError"},
    {Kind::Cookies, "failed to load cookies"},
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
    {Kind::Gone, "HTTP Error 410"},
    {Kind::Unsupported, "Unsupported URL"},
    // No way to the site at all.
    {Kind::SecureConnection, "CERTIFICATE_VERIFY_FAILED"},
    {Kind::SecureConnection, "certificate verify failed"},
    {Kind::SecureConnection, "WRONG_VERSION_NUMBER"},
    {Kind::SecureConnection, "SSLError"},
    {Kind::SecureConnection, "[SSL"},
    {Kind::NoSuchHost, "Name or service not known"},
    {Kind::NoSuchHost, "Temporary failure in name resolution"},
    {Kind::NoSuchHost, "nodename nor servname provided"},
    {Kind::NoSuchHost, "getaddrinfo failed"},
    {Kind::NoSuchHost, "No address associated with hostname"},
    {Kind::Network, "Network is unreachable"},
    {Kind::Network, "No route to host"},
    {Kind::Network, "Connection refused"},
    {Kind::Network, "actively refused"},
};

// The tag has to begin at the very first character and be followed by a space. The capture holds
// what is between the brackets: "<net:dns> x" gives "net:dns". The part before the colon is
// lower-case letters; the part after it may also have capitals, digits and underscores, as errno
// and class names need.
const QRegularExpression &tagPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^<([a-z]+:[A-Za-z0-9_]+)> "));
    return pattern;
}

// The message without what names a page or a file: a video id or an address
// may say "members-only" or "private" and is no reason.
QString withoutNames(QString text)
{
    static const QRegularExpression address(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://\\S*"));
    // Matches a quoted path up to its closing quote, spaces included, with or without a drive
    // letter. Quoted text that does not start like a path stays, since it may be the very phrase a
    // marker looks for.
    static const QRegularExpression quoted(QStringLiteral("'(?:[A-Za-z]:)?[/\\\\~][^']*'|\"(?:[A-Za-z]:)?[/\\\\~][^\"]*\""));
    // The first group keeps the character before the path, which the replacement puts back: "open
    // (/tmp/x" becomes "open (<path>". Requiring a blank, a bracket or the start there leaves a
    // slash inside a word alone, as in "and/or".
    static const QRegularExpression path(QStringLiteral("(^|[\\s(])(?:[A-Za-z]:)?[/\\\\]\\S*"));
    // "[generic] members-only: ..." and "[youtube:tab] UCx: ...": the extractor and the id.
    static const QRegularExpression videoId(QStringLiteral("\\[[^\\]\\s]+\\] [^\\s:]+: "));
    text.replace(address, QStringLiteral("<address>"));
    // Quoted paths go before bare ones. The other way round, '/a /b' would lose " /b'" to the bare
    // pattern, closing quote included, and the quoted pattern could no longer match the rest.
    text.replace(quoted, QStringLiteral("<path>"));
    text.replace(path, QStringLiteral("\\1<path>"));
    // The bracket may hold no blank, so "[SSL: WRONG_VERSION_NUMBER]" is not mistaken for an
    // extractor and its marker still matches. Just one word with a colon right after it is taken
    // for the id: "[youtube] Private video" keeps its words.
    text.replace(videoId, QStringLiteral("<id>: "));
    return text;
}

// Stands in for the tr of a QObject, which FailureReason is not. The context name has to equal the
// one in the translation files; where no translation is found, Qt returns the English text.
QString tr(const char *text)
{
    return QCoreApplication::translate("FailureReason", text);
}
} // namespace

QString FailureReason::tagged(const QString &tag, const QString &message)
{
    // The finished prefix is tested with the pattern that tagOf reads by, so a tag like "HTTP
    // 403", which could not be read back, is dropped and the message stays as it was.
    const QString withTag = QLatin1Char('<') + tag + QStringLiteral("> ");
    if (tag.isEmpty() || !tagPattern().match(withTag).hasMatch())
        return message;
    return withTag + message;
}

QString FailureReason::tagOf(const QString &message)
{
    const QRegularExpressionMatch match = tagPattern().match(message);
    return match.hasMatch() ? match.captured(1) : QString();
}

FailureReason::Kind FailureReason::kindOf(const QString &message)
{
    // A tag that gives a kind ends the matter: "<http:403> ... Sign in to confirm" is Forbidden,
    // not SignIn.
    if (const std::optional<Kind> byTag = kindOfTag(tagOf(message)))
        return *byTag;
    // This is the whole message, later lines and an unrecognised tag included. "<class:SSLError>
    // x" is not in the tag table, yet its tag still meets the "SSLError" marker.
    const QString words = withoutNames(message);
    for (const Marker &marker : kMarkers)
        if (words.contains(QLatin1String(marker.text), Qt::CaseInsensitive))
            return marker.kind;
    return Kind::Other;
}

QString FailureReason::firstLine(const QString &message)
{
    // Trimming comes first, because the tag pattern matches at the first character alone and a
    // leading line end would make the first line empty.
    QString line = message.trimmed();
    line.remove(tagPattern());
    line = line.section(QLatin1Char('\n'), 0, 0).trimmed();
    // "DownloadError: ERROR: [generic] x: ..." -> "[generic] x: ..."
    static const QRegularExpression typeName(QStringLiteral("^[A-Z][A-Za-z0-9_.]*: "));
    // Removes one such name, so "DownloadError: ERROR: x" leaves "ERROR: x" for the next step. A
    // line that begins with "ERROR: " already loses it here.
    line.remove(typeName);
    if (line.startsWith(QLatin1String("ERROR: ")))
        line = line.mid(7);
    const int kMost = 300; // a tooltip, not a log
    // The ellipsis counts towards the limit: 300 UTF-16 units stay whole, 301 become 299 and the
    // ellipsis.
    if (line.size() > kMost)
        line = line.left(kMost - 1) + QChar(0x2026);
    return line;
}

QString FailureReason::textFor(const QString &message)
{
    // Every kind has a case and there is no default, so a compiler that warns about unhandled enum
    // values points out a kind added without a sentence.
    switch (kindOf(message)) {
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
    // The number can be part of the sentence, since this kind comes from status 404 or the words
    // "HTTP Error 404" and nothing else.
    case Kind::NotFound:
        return tr("The site says this page does not exist (404). Check the address: the video may have been removed.");
    case Kind::Gone:
        return tr("The site says this page is gone for good (410). The video has been removed.");
    case Kind::Forbidden:
        return tr("The site refused access (403). If the video needs an account, choose your browser under "
                  "Sign in\u2026 in the menu.");
    case Kind::RateLimited:
        return tr("The site says there were too many requests (429). Wait a while, then retry.");
    case Kind::ServerError:
        // No marker and no table entry gives ServerError, so the tag here is an "http:" one and
        // "http:503" fills in "503". A marker added for this kind would leave the number blank on
        // untagged messages.
        return tr("The site had a problem of its own (HTTP %1). Wait a while, then retry.")
            .arg(tagOf(message).mid(5));
    case Kind::Network:
        return tr("The site could not be reached, or the connection broke off. Check your network connection, "
                  "then retry.");
    case Kind::NoSuchHost:
        return tr("The site's name could not be found. Check the address and your network connection, then retry.");
    case Kind::SecureConnection:
        return tr("A secure connection to the site could not be made. Check the computer's date and time and any "
                  "program that inspects secure connections, then retry.");
    case Kind::JsChallenge:
        return tr("The site's JavaScript challenge could not be solved. Install deno and retry, "
                  "or wait for an engine update.");
    // The general cookie sentence. Its markers stand after those of the narrower cookie kinds, so
    // a message with both gets the more exact advice.
    case Kind::Cookies:
        return tr("Your browser's cookies could not be read. Choose another browser or a cookies file under "
                  "Sign in\u2026 in the menu.");
    case Kind::CookiesFileMissing:
        return tr("The cookies file was not found. Export it again, or choose where it is under Sign in\u2026 "
                  "in the menu.");
    case Kind::CookiesFileDamaged:
        return tr("The cookies file is damaged or not in the Netscape format. Export the cookies again as a "
                  "Netscape cookies file (cookies.txt).");
    case Kind::CookiesUndecryptable:
        return tr("The browser's cookies could not be decrypted. Choose the keyring the browser uses under "
                  "Sign in\u2026 in the menu.");
    case Kind::KeyringMissing:
        return tr("The keyring library is missing, so the browser's cookies cannot be decrypted. Install the "
                  "python3-secretstorage package, then retry.");
    case Kind::CookiesLocked:
        return tr("The browser's cookie database is locked. Close the browser, then retry.");
    case Kind::BrowserNotFound:
        return tr("The browser or its profile was not found. Choose a browser that is installed for this user "
                  "under Sign in\u2026 in the menu.");
    case Kind::DiskFull:
        return tr("The disk is full. Free some space, then retry.");
    case Kind::NameTooLong:
        return tr("The file name is too long for this folder. Choose a folder with a shorter path.");
    // Comes from the errno tags alone; an untagged "Permission denied" matches no marker and is
    // shown in its own words.
    case Kind::NoPermission:
        return tr("The program may not write there (permission denied). Choose a folder of your own.");
    case Kind::Other:
        break;
    }
    // Takes the original message, as firstLine strips the tag itself.
    return firstLine(message);
}
