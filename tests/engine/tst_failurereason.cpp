/*
 * Checks how a failure message becomes a FailureReason kind and the sentence shown for it.
 * addRows() builds the messages, with a tag in front where a row has one, and kinds() runs them
 * through kindOf(); the other tests cover textFor(), tagged() and tagOf() with literal messages.
 * The system's words come from strerror() under whatever locale is set at that moment, so
 * kinds_data() has to set a locale before it builds that locale's rows, and puts the old one back
 * afterwards. Where a row has no tag, the words alone must lead to the kind.
 */
#include "engine/failurereason.h"
#include "support/skips.h"
#include "support/systemtexts.h"

#include <QOperatingSystemVersion>
#include <QtTest>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

// Every row is a failure as the engine side hands it over: a tag for what
// the engine raised, then its message. The messages are the engine's own,
// copied from the source of the three versions the tests run (Debian 12's
// 2023.03.04, its backports' 2025.04.30 and the newest, 2026.12.06; file and
// line are those of that version), or a site's reason that the engine
// passes on, as the row's name says. Where the engine passes on a system
// error, the system's own text fills its place, as it does at run time; so
// every row runs again under a German locale, whose system texts are not
// English.
namespace {
using Kind = FailureReason::Kind;

// The embedded interpreter hands its texts over as UTF-8.
QString system(int error) { return QString::fromUtf8(std::strerror(error)); }
// Written as Python prints an OSError. On Linux in the C locale errnoText(ENOSPC) gives "[Errno
// 28] No space left on device"; under a German locale the number stays and the words change. Call
// it while the wanted locale is set.
QString errnoText(int error) { return QStringLiteral("[Errno %1] %2").arg(error).arg(system(error)); }
// How a failure reaches the row: the exception's type, then the engine's text.
QString downloadError(const QString &text) { return QStringLiteral("DownloadError: ERROR: ") + text; }
// This hint speaks of cookies, yet the rows that carry it expect SignIn or Private, so the word
// cookies alone must not lead to one of the cookie kinds.
const QString kCookiesHint = QStringLiteral(
    "See  https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to manually pass cookies");
// Rows for HTTP answers, name lookup, refused connections and TLS share this opening, so it tells
// nothing about the kind; what follows it, or the tag, has to.
const QString kWebpage = QStringLiteral("[generic] x: Unable to download webpage: ");
// C gives the English texts and needs no installed locale, so its rows run everywhere. A locale
// added here brings a full set of rows with it.
const char *const kLocales[] = {"C", "de_DE.UTF-8"};

// Why the rows of a locale cannot show what they are for, or empty.
QString localeProblem(const char *locale)
{
    // Besides testing for the locale, this call sets it for the whole process, and addRows()
    // relies on that. If it fails, the former locale stays in force and the rows are built with
    // its texts, but they carry the reason for a skip.
    if (!std::setlocale(LC_ALL, locale))
        return QStringLiteral("%1 is not installed (scripts/common.sh install_locales)").arg(QLatin1String(locale));
    // A locale can be set while its message catalogue is missing; strerror() then still answers in
    // English, and the rows would pass without having tried a foreign text. One well-known error
    // text serves as the probe.
    if (std::strcmp(locale, "C") != 0 && system(ECONNREFUSED) == QLatin1String("Connection refused"))
        return QStringLiteral("the system has no messages in %1").arg(QLatin1String(locale));
    return QString();
}
} // namespace

// kinds() and otherGivesTheEnginesFirstLine() are run by Qt Test once per row of the function with
// the same name and _data at its end. The rest are single tests. addRows() is outside the slots
// section, so that Qt Test does not take it for a test.
class TestFailureReason : public QObject {
    Q_OBJECT
private slots:
    void kinds_data();
    void kinds();
    void everyKindHasItsOwnText();
    void tags();
    void otherGivesTheEnginesFirstLine_data();
    void otherGivesTheEnginesFirstLine();

private:
    // Expects the locale to be set already, as localeProblem() leaves it. A non-empty skip goes
    // into each row it adds, and kinds() acts on it.
    void addRows(const QString &locale, const QString &skip);
};

void TestFailureReason::kinds_data()
{
    // The kind travels as an int, so that the enum needs no registration with Qt's meta-type
    // system; kinds() compares ints as well.
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("skip");
    // The copy is needed: later setlocale() calls may overwrite the string this pointer leads to,
    // and the restore below would then ask for the wrong locale.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // localeProblem() is evaluated as an argument, so the locale is set before addRows() starts to
    // build texts. Calling it after addRows() would give the German rows English words.
    for (const char *locale : kLocales)
        addRows(QLatin1String(locale), localeProblem(locale));
    // Without this the last locale would stay in force for the tests that follow. Qt Test calls
    // this function once, before the first row runs, so the rows keep the texts they were built
    // with while kinds() itself runs under the restored locale.
    std::setlocale(LC_ALL, before.c_str());
}

void TestFailureReason::addRows(const QString &locale, const QString &skip)
{
    // The locale goes in front of the name to keep the two sets of rows apart, as in "C: a 401
    // answer" and "de_DE.UTF-8: a 401 answer". An empty tag leaves the message unchanged, which
    // tags() checks.
    const auto row = [&](const char *name, const QString &tag, const QString &message, Kind kind) {
        QTest::newRow(qPrintable(locale + QStringLiteral(": ") + QLatin1String(name)))
            << FailureReason::tagged(tag, message) << int(kind) << skip;
    };
    // Marks the rows in which the kind must be found from the words, with no tag to help.
    const QString none;
    const QString geo = QStringLiteral("class:GeoRestrictedError");
    const QString unsupported = QStringLiteral("class:UnsupportedError");

    // Sign-in needed: extractor/common.py raise_login_required and _login_hint.
    row("2023.03.04 registered users only (common.py:1147, 534)", none,
        downloadError(QStringLiteral("[vimeo] 123: This video is only available for registered users. "
                                     "Use --cookies-from-browser or --cookies for the authentication. ") + kCookiesHint),
        Kind::SignIn);
    // There is no "DownloadError: ERROR: " in front here, unlike in the row above: the words have
    // to be found with or without that wrapper.
    row("2023.03.04 login details (youtube.py:506)", none,
        QStringLiteral("[youtube:tab] x: Login details are needed to download this content"), Kind::SignIn);
    row("2023.03.04 requires login (eroprofile.py:66)", none,
        downloadError(QStringLiteral("[EroProfile] 9: This video requires login. Use --username and --password, "
                                     "or --netrc to provide account credentials")),
        Kind::SignIn);
    row("2025.04.30 registered users only (common.py:1244, 588)", none,
        downloadError(QStringLiteral("[patreon] 9: This video is only available for registered users. "
                                     "Use --cookies-from-browser or --cookies for the authentication. ") + kCookiesHint),
        Kind::SignIn);
    row("2025.04.30 session cookies only (common.py:589)", none,
        QStringLiteral("Use --cookies for the authentication (--cookies-from-browser might not work). ") + kCookiesHint,
        Kind::SignIn);
    row("2026.12.06 registered users only (common.py:1249, 605)", none,
        downloadError(QStringLiteral("[generic] members: This video is only available for registered users. "
                                     "Use --cookies-from-browser or --cookies for the authentication. ") + kCookiesHint),
        Kind::SignIn);
    // Shares "Sign in to confirm" with the age rows further down, which expect AgeRestricted. The
    // words after it must decide, so neither rule may rest on that opening.
    row("2026.12.06 the site's bot check, passed on (youtube/_video.py:3002)", none,
        downloadError(QStringLiteral("[youtube] abc: Sign in to confirm you're not a bot. "
                                     "Use --cookies-from-browser or --cookies for the authentication. ") + kCookiesHint),
        Kind::SignIn);
    row("2026.12.06 the site's please sign in, passed on (youtube/_video.py:3005)", none,
        QStringLiteral("[youtube] abc: Please sign in"), Kind::SignIn);
    // Tag and words both say 401 here, and the result is SignIn, not one of the kinds named after
    // an HTTP answer.
    row("a 401 answer", QStringLiteral("http:401"), downloadError(kWebpage + QStringLiteral("HTTP Error 401: Unauthorized")),
        Kind::SignIn);

    // Private or for members only.
    row("2023.03.04 this video is private (tiktok.py:579)", none,
        downloadError(QStringLiteral("[TikTok] 7: This video is private")), Kind::Private);
    // Holds the same advice on cookies and authentication as the SignIn rows above. Being for
    // members only has to win over that advice.
    row("2023.03.04 premium members only (bilibili.py:374)", none,
        QStringLiteral("[BiliBili] BV1: This video is for premium members only. Use --cookies-from-browser or "
                       "--cookies for the authentication. ") + kCookiesHint,
        Kind::Private);
    // Also tells the user to log in, but the video stays private to those with permission, so
    // Private is expected and not SignIn.
    row("2025.04.30 private video (iwara.py:173)", none,
        downloadError(QStringLiteral("[iwara] x: Private video. Login if you have permissions to watch. Use --username "
                                     "and --password, --netrc-cmd, or --netrc (iwara) to provide account credentials")),
        Kind::Private);
    row("2026.12.06 sorry, private (youku.py:166)", none,
        QStringLiteral("[youku] X: Youku said: Sorry, this video is private"), Kind::Private);
    // This reason asks the user to join, with neither "private" nor "premium" in it;
    // "members-only" in the running text is what sets it apart. The same word inside an id must
    // not count, as a row near the end checks.
    row("2026.12.06 the site's members-only reason, passed on", none,
        downloadError(QStringLiteral("[youtube] abc: Join this channel to get access to members-only content like this "
                                     "video, and other exclusive perks.")),
        Kind::Private);

    // Age-restricted.
    row("2023.03.04 the site's confirm your age, as youtube.py:3475 knows it", none,
        downloadError(QStringLiteral("[youtube] abc: Sign in to confirm your age. This video may be inappropriate for some users.")),
        Kind::AgeRestricted);
    row("2025.04.30 the site's age-restricted, as youtube/_video.py:2897 knows it", none,
        QStringLiteral("[youtube] abc: This video is age-restricted"), Kind::AgeRestricted);
    // "requires authentication" must not turn this into SignIn; the age limit is the more exact
    // reason.
    row("2026.12.06 age-restricted (facebook.py:859)", none,
        QStringLiteral("[facebook] 1: This video is age-restricted and requires authentication"), Kind::AgeRestricted);
    row("2026.12.06 the site's confirm your age, as youtube/_video.py:2992 knows it", none,
        QStringLiteral("[youtube] abc: Sign in to confirm your age"), Kind::AgeRestricted);

    // Not available in your country: raise_geo_restricted.
    row("2023.03.04 geo restriction (common.py:1157)", geo,
        downloadError(QStringLiteral("[generic] x: This video is not available from your location due to geo restriction")),
        Kind::Country);
    row("2023.03.04 uploader's country (youtube.py:4015)", geo,
        downloadError(QStringLiteral("[youtube] abc: The uploader has not made this video available in your country.")),
        Kind::Country);
    row("2025.04.30 geo restriction (common.py:1254)", geo,
        downloadError(QStringLiteral("[generic] x: This video is not available from your location due to geo restriction")),
        Kind::Country);
    // Two things differ from the rows above: geo-restriction has a hyphen, and a missing login is
    // named as another possible cause. With the class tag in front the answer is still Country.
    row("2025.04.30 or not authenticated (tv4.py:130)", geo,
        QStringLiteral("This video is not available from your location due to geo-restriction, or not being authenticated"),
        Kind::Country);
    row("2026.12.06 uploader's country (youtube/_video.py:4228)", geo,
        QStringLiteral("The uploader has not made this video available in your country"), Kind::Country);
    // The same words as in the tagged rows, this time without the tag, so the text must be enough
    // to reach Country.
    row("2026.12.06 geo restriction, its words alone (common.py:1259)", none,
        QStringLiteral("This video is not available from your location due to geo restriction"), Kind::Country);

    // An address the engine does not know: utils UnsupportedError.
    row("2023.03.04 unsupported (utils.py:1147)", unsupported,
        downloadError(QStringLiteral("Unsupported URL: http://127.0.0.1:1/x.bin")), Kind::Unsupported);
    row("2025.04.30 unsupported (utils/_utils.py:1015)", unsupported,
        downloadError(QStringLiteral("[generic] x: Unsupported URL: http://example.invalid/")), Kind::Unsupported);
    // The address contains members-only, a word that means Private elsewhere. The tag has to
    // settle the kind before such words are looked at.
    row("2026.12.06 unsupported (utils/_utils.py:1026)", unsupported,
        downloadError(QStringLiteral("Unsupported URL: https://example.com/members-only/tour")), Kind::Unsupported);
    // Harder than the row above: no tag, and both members-only and private-video in the address.
    // "Unsupported URL" must win over anything the address happens to spell.
    row("2026.12.06 unsupported, its words alone", none,
        downloadError(QStringLiteral("Unsupported URL: https://example.com/members-only/private-video")), Kind::Unsupported);

    // What the server answered: urllib's HTTPError for 2023, networking/exceptions.py:63 since.
    const QString causedBy = QStringLiteral(" (caused by <HTTPError %1: %2>)");
    row("2023.03.04 not found (common.py:835)", QStringLiteral("http:404"),
        downloadError(kWebpage + QStringLiteral("HTTP Error 404: Not Found")), Kind::NotFound);
    // causedBy takes its two values in turn: arg(404) fills %1, then the reason fills %2, which
    // gives " (caused by <HTTPError 404: Not Found>)". The status thus appears twice in the
    // message, and that must not change the kind.
    row("2025.04.30 not found (common.py:913)", QStringLiteral("http:404"),
        downloadError(kWebpage + QStringLiteral("HTTP Error 404: Not Found") + causedBy.arg(404).arg(QStringLiteral("Not Found"))),
        Kind::NotFound);
    row("2026.12.06 not found (common.py:918)", QStringLiteral("http:404"),
        downloadError(kWebpage + QStringLiteral("HTTP Error 404: Not Found")), Kind::NotFound);
    // 410 has a kind of its own, apart from 404, though both mean that nothing is there to fetch.
    row("2023.03.04 gone (common.py:835)", QStringLiteral("http:410"),
        downloadError(kWebpage + QStringLiteral("HTTP Error 410: Gone")), Kind::Gone);
    row("2026.12.06 gone (common.py:918)", QStringLiteral("http:410"),
        downloadError(kWebpage + QStringLiteral("HTTP Error 410: Gone") + causedBy.arg(410).arg(QStringLiteral("Gone"))),
        Kind::Gone);
    // The opening names JSON metadata instead of a webpage, so the kind must not depend on which
    // download failed.
    row("2023.03.04 forbidden (JSON metadata, common.py:1067)", QStringLiteral("http:403"),
        QStringLiteral("[x] 1: Unable to download JSON metadata: HTTP Error 403: Forbidden"), Kind::Forbidden);
    row("2025.04.30 forbidden (common.py:913)", QStringLiteral("http:403"),
        downloadError(kWebpage + QStringLiteral("HTTP Error 403: Forbidden") + causedBy.arg(403).arg(QStringLiteral("Forbidden"))),
        Kind::Forbidden);
    // No colon follows the number here, unlike in "HTTP Error 403: Forbidden", and no tag helps. A
    // match on "403:" would miss this message.
    row("2026.12.06 forbidden with a reason, its words alone (reddit.py:323)", none,
        QStringLiteral("HTTP Error 403 Forbidden; reason given: quota"), Kind::Forbidden);
    row("2023.03.04 rate-limited (common.py:835)", QStringLiteral("http:429"),
        downloadError(kWebpage + QStringLiteral("HTTP Error 429: Too Many Requests")), Kind::RateLimited);
    row("2025.04.30 rate-limited (common.py:913)", QStringLiteral("http:429"),
        downloadError(kWebpage + QStringLiteral("HTTP Error 429: Too Many Requests")
                      + causedBy.arg(429).arg(QStringLiteral("Too Many Requests"))),
        Kind::RateLimited);
    // The bare status line, without tag, wrapper or opening: the number and its words are all
    // there is to go by.
    row("2026.12.06 rate-limited, its words alone (exceptions.py:63)", none,
        QStringLiteral("HTTP Error 429: Too Many Requests"), Kind::RateLimited);
    // ServerError is not for 503 alone: everyKindHasItsOwnText() uses 502 as its example of the
    // same kind.
    row("2026.12.06 unavailable (common.py:918)", QStringLiteral("http:503"),
        downloadError(kWebpage + QStringLiteral("HTTP Error 503: Service Unavailable")), Kind::ServerError);

    // No way to the site: the engine passes on the system's words.
    row("2023.03.04 name not known (common.py:835)", QStringLiteral("net:dns"),
        downloadError(kWebpage + QStringLiteral("<urlopen error [Errno -2] %1>").arg(SystemTexts::nameNotKnown())),
        Kind::NoSuchHost);
    // A single arg() call fills both places, because QString::arg replaces each occurrence of the
    // lowest-numbered marker. errnoText() would not do here: negative numbers are the name
    // resolver's codes, for which strerror() has no text.
    row("2025.04.30 name resolution (common.py:913)", QStringLiteral("net:dns"),
        downloadError(kWebpage + QStringLiteral("[Errno -3] %1 (caused by TransportError(\"[Errno -3] %1\"))")
                                     .arg(SystemTexts::nameResolution())),
        Kind::NoSuchHost);
    // Python's urllib wraps the error in angle brackets. These stand in the middle of the message,
    // where they must not be taken for a tag; the real tag is at the very start.
    row("2023.03.04 refused (common.py:835)", QStringLiteral("errno:ECONNREFUSED"),
        downloadError(kWebpage + QStringLiteral("<urlopen error %1>").arg(errnoText(ECONNREFUSED))), Kind::Network);
    row("2026.12.06 refused (common.py:918)", QStringLiteral("errno:ECONNREFUSED"),
        downloadError(kWebpage + errnoText(ECONNREFUSED)), Kind::Network);
    // Unreachable and refused are different errors to the system but share the kind Network. Under
    // the German locale the words are no help, so the tag has to carry the row.
    row("2026.12.06 unreachable (common.py:918)", QStringLiteral("errno:ENETUNREACH"),
        downloadError(kWebpage + errnoText(ENETUNREACH)), Kind::Network);
    // TLS errors are literal text here and do not pass through strerror(), so the message is the
    // same in both locales.
    row("2023.03.04 certificate (common.py:835)", QStringLiteral("net:tls"),
        downloadError(kWebpage + QStringLiteral("<urlopen error [SSL: CERTIFICATE_VERIFY_FAILED] certificate verify "
                                                "failed: self-signed certificate (_ssl.c:992)>")),
        Kind::SecureConnection);
    // The TLS error is named a second time inside the "caused by" part, with quotes and brackets
    // of its own. A failed certificate check and a peer that does not speak TLS both end as
    // SecureConnection.
    row("2026.12.06 not TLS (common.py:918)", QStringLiteral("net:tls"),
        downloadError(kWebpage + QStringLiteral("[SSL: WRONG_VERSION_NUMBER] wrong version number (_ssl.c:992) (caused by "
                                                "SSLError(SSLError(1, '[SSL: WRONG_VERSION_NUMBER] wrong version number')))")),
        Kind::SecureConnection);

    // The JavaScript challenge, or no runtime for it.
    row("2023.03.04 nsig (youtube.py:3693)", none,
        QStringLiteral("nsig extraction failed: You may experience throttling for some formats"), Kind::JsChallenge);
    // Its wording differs from the nsig row above, but both are about the script challenge and
    // must reach the same kind.
    row("2023.03.04 signature (youtube.py:3673)", none,
        QStringLiteral("[youtube] abc: Signature extraction failed: Some formats may be missing"), Kind::JsChallenge);
    // Says nothing of a challenge or a script: the lack of any format but images is taken as a
    // sign of the challenge, so this phrase must lead to JsChallenge by itself.
    row("2023.03.04 only images (YoutubeDL.py:2588)", none,
        downloadError(QStringLiteral("[youtube] abc: Only images are available for download. use --list-formats to see them")),
        Kind::JsChallenge);
    row("2025.04.30 nsig (youtube/_video.py:3273)", none, QStringLiteral("nsig extraction failed: Some formats may be missing"),
        Kind::JsChallenge);
    row("2025.04.30 only images (YoutubeDL.py:2848)", none,
        QStringLiteral("Only images are available for download. use --list-formats to see them"), Kind::JsChallenge);
    // "n challenge" is the part that everyKindHasItsOwnText() uses alone as its example of this
    // kind.
    row("2026.12.06 n challenge (youtube/_video.py:3503)", none,
        QStringLiteral("[youtube] abc: n challenge solving failed: Some (or all) formats may be missing. Ensure you have a "
                       "supported JavaScript runtime and challenge solver script distribution installed."),
        Kind::JsChallenge);
    row("2026.12.06 no runtime (youtube/_video.py:3097)", none,
        QStringLiteral("No supported JavaScript runtime could be found. Only deno is enabled by default; "), Kind::JsChallenge);
    row("2026.12.06 only images (YoutubeDL.py:2943)", none,
        downloadError(QStringLiteral("[youtube] abc: Only images are available for download. use --list-formats to see them")),
        Kind::JsChallenge);

    // Cookies that could not be read: the adapter's wrapper around the engine's (cookies.py) words.
    const auto cookies = [](const QString &browser, const QString &why) {
        // The two-argument form of arg() fills both places in one pass, so a percent sign with a
        // digit inside why would not be replaced by mistake.
        return QStringLiteral("CookiesUnreadable: the cookies of %1 could not be read: %2").arg(browser, why);
    };
    row("2023.03.04 no firefox database (cookies.py:141)", QStringLiteral("cookies:browser"),
        cookies(QStringLiteral("firefox"), QStringLiteral("FileNotFoundError: could not find firefox cookies database in /tmp/p")),
        Kind::BrowserNotFound);
    row("2026.12.06 no chromium database (cookies.py:318)", QStringLiteral("cookies:browser"),
        cookies(QStringLiteral("chromium"),
                QStringLiteral("FileNotFoundError: could not find chromium cookies database in \"/home/u/.config/chromium\"")),
        Kind::BrowserNotFound);
    // A browser name the engine does not know and a known browser without a cookie database end in
    // the same kind, under the same tag.
    row("2023.03.04 unknown browser (cookies.py:122)", QStringLiteral("cookies:browser"),
        cookies(QStringLiteral("netscape"), QStringLiteral("ValueError: unknown browser: netscape")), Kind::BrowserNotFound);
    row("2026.12.06 unknown browser, its words alone (cookies.py:124)", none, QStringLiteral("unknown browser: nosuchbrowser"),
        Kind::BrowserNotFound);
    row("2023.03.04 decryption (cookies.py:893)", QStringLiteral("cookies:decrypt"),
        cookies(QStringLiteral("chromium"), QStringLiteral("failed to decrypt cookie (AES-CBC) because UTF-8 decoding failed. "
                                                           "Possibly the key is wrong?")),
        Kind::CookiesUndecryptable);
    // Without a tag, "failed to decrypt cookie" has to be enough; the cipher and the cause differ
    // from the AES-CBC row above.
    row("2026.12.06 mac check, its words alone (cookies.py:1061)", none,
        QStringLiteral("failed to decrypt cookie (AES-GCM) because the MAC check failed. Possibly the key is wrong?"),
        Kind::CookiesUndecryptable);
    row("2025.04.30 dpapi (cookies.py:1086)", QStringLiteral("cookies:decrypt"),
        cookies(QStringLiteral("chrome"), QStringLiteral("Failed to decrypt with DPAPI. See  "
                                                         "https://github.com/yt-dlp/yt-dlp/issues/10927  for more info")),
        Kind::CookiesUndecryptable);
    // A missing keyring module has its own tag and kind, apart from cookies:decrypt, because the
    // cure is different: textFor() must name a package to install, as checked further down.
    row("2023.03.04 no secretstorage (cookies.py:809)", QStringLiteral("cookies:keyring"),
        cookies(QStringLiteral("chromium"),
                QStringLiteral("secretstorage not available as the `secretstorage` module is not installed. ")),
        Kind::KeyringMissing);
    row("2026.12.06 no secretstorage, its words alone (cookies.py:960)", none,
        QStringLiteral("secretstorage not available as the `secretstorage` module is not installed. "), Kind::KeyringMissing);
    // The text says PermissionError, but the tag says that the cookie database is locked.
    // CookiesLocked is expected, not NoPermission, which is for files that cannot be written.
    row("2025.04.30 could not copy (cookies.py:349)", QStringLiteral("cookies:locked"),
        cookies(QStringLiteral("chrome"), QStringLiteral("PermissionError: Could not copy Chrome cookie database. See  "
                                                         "https://github.com/yt-dlp/yt-dlp/issues/7271  for more info")),
        Kind::CookiesLocked);
    row("sqlite's locked database", QStringLiteral("cookies:locked"),
        cookies(QStringLiteral("firefox"), QStringLiteral("OperationalError: database is locked")), Kind::CookiesLocked);
    // This message and the adapter's own below describe the same fault in different words. Here
    // the words must do it alone, there a tag is given.
    row("2023.03.04 json file, its words alone (utils.py:1676)", none,
        QStringLiteral("LoadError: Cookies file must be Netscape formatted, not JSON. See  "), Kind::CookiesFileDamaged);
    row("the adapter: a JSON cookies file", QStringLiteral("cookies:damaged"),
        QStringLiteral("CookiesUnreadable: the cookies file /home/u/c.json is JSON, not the Netscape format"),
        Kind::CookiesFileDamaged);
    // A cookies file that is missing is kept apart from one that is damaged, although both
    // messages open in the same way.
    row("the adapter: a cookies file that is not there", QStringLiteral("cookies:filemissing"),
        QStringLiteral("CookiesUnreadable: the cookies file /home/u/cookies.txt does not exist"), Kind::CookiesFileMissing);
    // The general kind for cookies, for a failure that fits none of the more exact cookie tags.
    row("2025.04.30 cookie load error (cookies.py:113)", QStringLiteral("cookies:other"),
        QStringLiteral("CookieLoadError: failed to load cookies"), Kind::Cookies);

    // The disk: downloader/http.py passes on the system's error.
    row("2023.03.04 disk full (http.py:291)", QStringLiteral("errno:ENOSPC"),
        downloadError(QStringLiteral("unable to write data: ") + errnoText(ENOSPC)), Kind::DiskFull);
    row("2025.04.30 disk full (http.py:282)", QStringLiteral("errno:ENOSPC"),
        downloadError(QStringLiteral("unable to write data: ") + errnoText(ENOSPC)), Kind::DiskFull);
    // Here the bare OSError arrives, without "unable to write data". Under the German locale no
    // English word for a full disk is left in the message, so the tag decides.
    row("2026.12.06 disk full (http.py:277)", QStringLiteral("errno:ENOSPC"),
        QStringLiteral("OSError: ") + errnoText(ENOSPC), Kind::DiskFull);
    row("2023.03.04 name too long (http.py:278)", QStringLiteral("errno:ENAMETOOLONG"),
        downloadError(QStringLiteral("unable to open for writing: ") + errnoText(ENAMETOOLONG)), Kind::NameTooLong);
    row("2025.04.30 name too long (http.py:269)", QStringLiteral("errno:ENAMETOOLONG"),
        downloadError(QStringLiteral("unable to open for writing: ") + errnoText(ENAMETOOLONG)), Kind::NameTooLong);
    // Shares "unable to open for writing" with the permission row below, so that opening cannot
    // tell the two apart; the error behind it must.
    row("2026.12.06 name too long (http.py:270)", QStringLiteral("errno:ENAMETOOLONG"),
        QStringLiteral("unable to open for writing: ") + errnoText(ENAMETOOLONG), Kind::NameTooLong);
    row("2026.12.06 permission denied (http.py:270)", QStringLiteral("errno:EACCES"),
        downloadError(QStringLiteral("unable to open for writing: ") + errnoText(EACCES)), Kind::NoPermission);

    // Everything else, and names that only look like reasons.
    row("2025.04.30 requested format", none,
        downloadError(QStringLiteral("[generic] x: Requested format is not available")), Kind::Other);
    // members-only is the video's id here, between the extractor's brackets and the colon, not a
    // reason given by the site. It must not lead to Private.
    row("a video whose id says members-only", none,
        downloadError(QStringLiteral("[generic] members-only: Requested format is not available")), Kind::Other);
    // "private video" is part of a path here and must not be read as a reason. ENOENT has no kind
    // of its own, so the result is Other.
    row("a folder called private video", QStringLiteral("errno:ENOENT"),
        downloadError(QStringLiteral("unable to open for writing: %1: '/home/u/private video/x.mp4.part'")
                          .arg(errnoText(ENOENT))),
        Kind::Other);
    // A tag may have the right form and still belong to no kind. The words are then tried, and as
    // 418 means nothing there either, Other is left.
    row("an unknown tag leaves the words to decide", QStringLiteral("http:418"),
        downloadError(kWebpage + QStringLiteral("HTTP Error 418: I'm a teapot")), Kind::Other);
    // With no tag and no text, kindOf() gets an empty string and has to answer Other.
    row("empty", none, QString(), Kind::Other);
}

void TestFailureReason::kinds()
{
    QFETCH(QString, message);
    QFETCH(int, kind);
    QFETCH(QString, skip);
    // QSKIP in a test with rows skips the current row and goes on to the next, so the C rows are
    // still checked where the German ones cannot be. On Windows it returns here, before the macro
    // below is reached.
    if (!skip.isEmpty()) {
        // The German rows are the messages of glibc's German locale; the
        // Windows C runtime names no such locale and has none of them.
        if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
            QSKIP(qPrintable(QStringLiteral("a glibc locale's messages, which Windows does not have: ") + skip));
        QUILLOW_SKIP_WITHOUT("locales", skip);
    }
    // Compared as ints, so a failure is reported with numbers: look them up in the order of
    // FailureReason::Kind.
    QCOMPARE(int(FailureReason::kindOf(message)), kind);
}

// Kinds and sentences are gathered in sets, where equal entries merge. If two messages led to one
// kind, or two kinds shared a sentence, the set would be smaller than expected. The messages are
// cut down to the least that still leads to a kind, most of them to a tag and an x.
void TestFailureReason::everyKindHasItsOwnText()
{
    // One failure per kind; each sentence differs and says what to try.
    const QStringList messages{
        QStringLiteral("only available for registered users"), QStringLiteral("Private video"),
        QStringLiteral("confirm your age"), QStringLiteral("<class:GeoRestrictedError> x"),
        QStringLiteral("<class:UnsupportedError> x"), QStringLiteral("<http:404> x"), QStringLiteral("<http:410> x"),
        QStringLiteral("<http:403> x"), QStringLiteral("<http:429> x"), QStringLiteral("<http:502> x"),
        QStringLiteral("<errno:ECONNREFUSED> x"), QStringLiteral("<net:dns> x"), QStringLiteral("<net:tls> x"),
        QStringLiteral("n challenge"), QStringLiteral("<cookies:other> x"), QStringLiteral("<cookies:filemissing> x"),
        QStringLiteral("<cookies:damaged> x"), QStringLiteral("<cookies:decrypt> x"), QStringLiteral("<cookies:keyring> x"),
        QStringLiteral("<cookies:locked> x"), QStringLiteral("<cookies:browser> x"), QStringLiteral("<errno:ENOSPC> x"),
        QStringLiteral("<errno:ENAMETOOLONG> x"), QStringLiteral("<errno:EACCES> x")};
    QSet<QString> texts;
    QSet<int> kinds;
    for (const QString &message : messages) {
        // Other is ruled out first, message by message, so a failure names the message at fault
        // instead of just a wrong total at the end.
        QVERIFY2(FailureReason::kindOf(message) != Kind::Other, qPrintable(message));
        kinds.insert(int(FailureReason::kindOf(message)));
        const QString text = FailureReason::textFor(message);
        QVERIFY2(text.count(QLatin1Char('.')) >= 2, qPrintable(text)); // what happened, then what to try
        texts.insert(text);
    }
    // The enumerator's value serves as the number of kinds, which needs Other at 0, no gaps and
    // NoPermission last. There are 24 messages, so 24 different kinds are expected. A kind put in
    // before NoPermission raises that number and fails here until a message for it joins the list.
    QCOMPARE(kinds.size(), int(Kind::NoPermission)); // every kind but Other
    QCOMPARE(texts.size(), messages.size());
    // The ellipsis in this sentence is the single character U+2026, not three dots. The sentence
    // therefore has two full stops, just enough for the count in the loop above.
    QCOMPARE(FailureReason::textFor(QStringLiteral("Sign in to confirm you're not a bot")),
             QStringLiteral("This site asks you to sign in. Choose your browser under Sign in\u2026 in the menu."));
    QVERIFY(FailureReason::textFor(QStringLiteral("<cookies:keyring> x")).contains(QLatin1String("python3-secretstorage")));
    // The status is part of the sentence, so textFor() has to take it from the message: 502 in the
    // list above shares the kind, but must not show 503.
    QVERIFY(FailureReason::textFor(QStringLiteral("<http:503> x")).contains(QLatin1String("(HTTP 503)")));
}

// Fixes the form of a tag: angle brackets around it at the very start of the message, then one
// space. tagged() writes it and tagOf() reads it back without the brackets, so the two must change
// together.
void TestFailureReason::tags()
{
    const QString message = QStringLiteral("DownloadError: ERROR: x");
    QCOMPARE(FailureReason::tagged(QStringLiteral("errno:ENOSPC"), message), QStringLiteral("<errno:ENOSPC> ") + message);
    QCOMPARE(FailureReason::tagOf(FailureReason::tagged(QStringLiteral("http:403"), message)), QStringLiteral("http:403"));
    // No tag, or one that is not a tag, leaves the message as it is.
    QCOMPARE(FailureReason::tagged(QString(), message), message);
    // This text has spaces and no colon, unlike tags such as http:403. If it were put in front,
    // tagOf() would have to tell it from ordinary text.
    QCOMPARE(FailureReason::tagged(QStringLiteral("not a tag"), message), message);
    QCOMPARE(FailureReason::tagOf(message), QString());
    // Begins with an angle bracket and holds a colon-free text with spaces, as urllib writes it.
    // An opening bracket alone must not make a tag, or the engine's own words would be lost.
    QCOMPARE(FailureReason::tagOf(QStringLiteral("<urlopen error [Errno 111] x>")), QString());
}

// Rows for messages of the kind Other, where there is no ready sentence and the engine's own words
// are shown, without the parts that mean nothing to a reader.
void TestFailureReason::otherGivesTheEnginesFirstLine_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // Two openings go, "DownloadError: " and then "ERROR: ", but "[generic] x: " stays although it
    // ends in a colon too. Cutting at the last colon would lose the extractor and the id.
    QTest::newRow("type and ERROR taken off")
        << QStringLiteral("DownloadError: ERROR: [generic] x: Requested format is not available")
        << QStringLiteral("[generic] x: Requested format is not available");
    // The tag stands before the exception's type, so it has to come off first; otherwise the type
    // is not at the start of the text and would stay.
    QTest::newRow("tag taken off too")
        << QStringLiteral("<http:418> DownloadError: ERROR: [generic] x: HTTP Error 418: I'm a teapot")
        << QStringLiteral("[generic] x: HTTP Error 418: I'm a teapot");
    // Everything from the line break on is dropped, here "more". The type is taken off although no
    // "ERROR: " follows it.
    QTest::newRow("first line only") << QStringLiteral("EngineChanged: this engine has no YoutubeDL.x\nmore")
                                     << QStringLiteral("this engine has no YoutubeDL.x");
    // Without a type in front nothing may be cut away, and the text comes back as it went in.
    QTest::newRow("plain text kept") << QStringLiteral("no format usable for video")
                                     << QStringLiteral("no format usable for video");
}

void TestFailureReason::otherGivesTheEnginesFirstLine()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(FailureReason::textFor(message), shown);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFailureReason)
#include "tst_failurereason.moc"
