/*
 * Checks how the engine's failure messages are sorted into kinds and what sentence the user gets
 * for them. A large table of messages goes through kindOf(), with plain, prefixed and wrapped
 * forms of the same failure side by side. A second test sends one short fragment per named kind
 * through kindOf() and textFor() and requires the sentences to differ. The last one covers
 * messages of no named kind, for which textFor() gives the engine's own first line with the
 * technical prefixes taken off.
 */
#include "engine/failurereason.h"

#include <QtTest>
#include <cerrno>
#include <cstring>
#include <netdb.h>

// Every row is a message of the engine, copied from the source of the three
// engine versions the tests run (Debian 12's 2023.03.04, its backports'
// 2025.04.30 and the newest, 2026.12.06); file and line are those of that
// version. Where the engine passes on a system error, the system's own text
// fills its place, as it does at run time.
namespace {
using Kind = FailureReason::Kind;

// Takes an int, so it can stand as an overload beside the C library's system(const char *). The
// text comes in the language and encoding of the process's locale, hence fromLocal8Bit.
QString system(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
// Gives the form in which Python prints an OSError: on Linux with English messages, ENOSPC becomes
// "[Errno 28] No space left on device".
QString errnoText(int error) { return QStringLiteral("[Errno %1] %2").arg(error).arg(system(error)); }
// How a failure reaches the row: the exception's type, then the engine's text.
QString downloadError(const QString &text) { return QStringLiteral("DownloadError: ERROR: ") + text; }
// The hint speaks of cookies, yet the rows that carry it expect SignIn or Private. The word alone
// must therefore not lead to Kind::Cookies, which is for cookies that could not be read.
const QString kCookiesHint = QStringLiteral(
    "See  https://github.com/yt-dlp/yt-dlp/wiki/FAQ#how-do-i-pass-cookies-to-yt-dlp  for how to manually pass cookies");
} // namespace

class TestFailureReason : public QObject {
    Q_OBJECT
private slots:
    void kinds_data();
    void kinds();
    void everyKindHasItsOwnText();
    void otherGivesTheEnginesFirstLine_data();
    void otherGivesTheEnginesFirstLine();
};

void TestFailureReason::kinds_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    // The kind travels as an int, so the enum need not be known to Qt's meta-type system. The
    // column is declared as int too, since QTest insists that the type of a value matches its
    // column.
    const auto row = [](const char *name, const QString &message, Kind kind) {
        QTest::newRow(name) << message << int(kind);
    };

    // Sign-in needed or a bot check: extractor/common.py raise_login_required and _login_hint.
    row("2023.03.04 registered users only (common.py:1147, 534)",
        downloadError(QStringLiteral("[vimeo] 123: This video is only available for registered users. "
                                     "Use --cookies-from-browser or --cookies for the authentication. ") + kCookiesHint),
        Kind::SignIn);
    row("2025.04.30 registered users only (common.py:1244, 588)",
        downloadError(QStringLiteral("[patreon] 9: This video is only available for registered users. "
                                     "Use --cookies-from-browser or --cookies for the authentication. ") + kCookiesHint),
        Kind::SignIn);
    // Neither the exception's type nor the words about registered users are here, so the advice on
    // authentication has to be enough by itself.
    row("2025.04.30 session cookies only (common.py:589)",
        QStringLiteral("Use --cookies for the authentication (--cookies-from-browser might not work). ") + kCookiesHint,
        Kind::SignIn);
    // The word "members" is only the video's id here. It must not be taken for the "members only"
    // of the private rows below.
    row("2026.12.06 registered users only (common.py:1242, 598)",
        downloadError(QStringLiteral("[generic] members: This video is only available for registered users. "
                                     "Use --cookies-from-browser or --cookies for the authentication. ") + kCookiesHint),
        Kind::SignIn);
    // This shares "Sign in to confirm" with the age rows further down. Only what follows, "you're
    // not a bot" or "your age", separates SignIn from AgeRestricted.
    row("2026.12.06 bot check (youtube/_video.py:2950)",
        downloadError(QStringLiteral("[youtube] abc: Sign in to confirm you're not a bot. "
                                     "Use --cookies-from-browser or --cookies for the authentication. ") + kCookiesHint),
        Kind::SignIn);
    row("2026.12.06 please sign in (youtube/_video.py:2953)", QStringLiteral("[youtube] abc: Please sign in"), Kind::SignIn);

    // Private or members-only.
    row("2023.03.04 private video (youtube.py:1267)", downloadError(QStringLiteral("[youtube] abc: Private video")), Kind::Private);
    row("2023.03.04 this video is private (vimeo.py:1741)", QStringLiteral("This video is private."), Kind::Private);
    row("2023.03.04 members only (youtube.py:787)", QStringLiteral("[youtube] abc: members only"), Kind::Private);
    // This message also holds "Sign in" and the same cookie advice as the sign-in rows. The words
    // about a private video must win, so a change that lets the sign-in words decide first would
    // break this row.
    row("2025.04.30 private video (youtube/_base.py:298)",
        downloadError(QStringLiteral("[youtube] abc: Private video. Sign in if you've been granted access to this video. "
                                     "Use --cookies-from-browser or --cookies for the authentication. ") + kCookiesHint),
        Kind::Private);
    row("2025.04.30 private with a password (41)", QStringLiteral("This video is private and requires a password"), Kind::Private);
    row("2026.12.06 members only (youtube/_base.py:1176)", QStringLiteral("[youtube] abc: members only"), Kind::Private);
    row("2026.12.06 private video (youtube/_base.py:199)", QStringLiteral("[youtube] abc: Private video"), Kind::Private);

    // Age-restricted.
    row("2023.03.04 confirm your age (youtube.py:3475)",
        downloadError(QStringLiteral("[youtube] abc: Sign in to confirm your age. This video may be inappropriate for some users.")),
        Kind::AgeRestricted);
    row("2025.04.30 age-restricted (youtube/_video.py:3116)",
        QStringLiteral("abc: This video is age-restricted and YouTube is requiring account age-verification"), Kind::AgeRestricted);
    // Here "requires authentication" stands beside "age-restricted", and the age has to decide,
    // not the sign-in.
    row("2026.12.06 age-restricted (859)", QStringLiteral("This video is age-restricted and requires authentication"),
        Kind::AgeRestricted);
    row("2026.12.06 confirm your age (youtube/_video.py:2940)", QStringLiteral("[youtube] abc: Sign in to confirm your age"),
        Kind::AgeRestricted);

    // Not available in your country: raise_geo_restricted and the YouTube reason.
    row("2023.03.04 geo restriction (common.py:1157)",
        QStringLiteral("GeoRestrictedError: This video is not available from your location due to geo restriction"), Kind::Country);
    row("2023.03.04 uploader's country (youtube.py:4010)",
        QStringLiteral("[youtube] abc: The uploader has not made this video available in your country."), Kind::Country);
    row("2025.04.30 geo restriction (common.py:1254)",
        downloadError(QStringLiteral("[generic] x: This video is not available from your location due to geo restriction")), Kind::Country);
    // The hyphen in "geo-restriction" differs from the rows above, which write it with a space.
    // The closing words about being authenticated must not turn it into a sign-in failure.
    row("2025.04.30 or not authenticated (130)",
        QStringLiteral("This video is not available from your location due to geo-restriction, or not being authenticated"),
        Kind::Country);
    row("2026.12.06 uploader's country (youtube/_video.py:4147)",
        QStringLiteral("The uploader has not made this video available in your country"), Kind::Country);

    // Unsupported address: utils UnsupportedError.
    row("2023.03.04 unsupported (utils.py:1147)", downloadError(QStringLiteral("Unsupported URL: http://127.0.0.1:1/x.bin")),
        Kind::Unsupported);
    // Without type, ERROR or extractor name the message must still be recognised; the row above
    // has the first two, and the one below has all three.
    row("2025.04.30 unsupported (utils/_utils.py:1015)", QStringLiteral("Unsupported URL: http://example.invalid/"), Kind::Unsupported);
    row("2026.12.06 unsupported (utils/_utils.py:1026)", downloadError(QStringLiteral("[generic] x: Unsupported URL: http://h/x")),
        Kind::Unsupported);

    // What the server answered: networking/exceptions.py 'HTTP Error {status}: {reason}' (urllib's for 2023).
    const QString webpage = QStringLiteral("[generic] Unable to download webpage: ");
    // This row and the others built on webpage open with the same words, so "Unable to download
    // webpage" says nothing about the kind. What follows decides: 404 gives NotFound, 403
    // Forbidden, 429 RateLimited, and a resolver or connection error Network.
    row("2023.03.04 not found (common.py:835)", downloadError(webpage + QStringLiteral("HTTP Error 404: Not Found")), Kind::NotFound);
    row("2025.04.30 not found (exceptions.py:63)",
        downloadError(webpage + QStringLiteral("HTTP Error 404: Not Found (caused by <HTTPError 404: Not Found>)")), Kind::NotFound);
    row("2026.12.06 not found (exceptions.py:63)", QStringLiteral("HTTP Error 404: Not Found"), Kind::NotFound);
    row("2023.03.04 forbidden (metadata, 357)",
        QStringLiteral("Unable to download JSON metadata: HTTP Error 403: Forbidden"), Kind::Forbidden);
    row("2025.04.30 forbidden (exceptions.py:63)",
        downloadError(webpage + QStringLiteral("HTTP Error 403: Forbidden (caused by <HTTPError 403: Forbidden>)")), Kind::Forbidden);
    // No colon follows the status here, unlike "HTTP Error 403: Forbidden" above, so recognition
    // must not depend on one.
    row("2026.12.06 forbidden with a reason (323)", QStringLiteral("HTTP Error 403 Forbidden; reason given: quota"), Kind::Forbidden);
    row("2023.03.04 rate-limited", downloadError(webpage + QStringLiteral("HTTP Error 429: Too Many Requests")), Kind::RateLimited);
    row("2025.04.30 rate-limited (exceptions.py:63)",
        downloadError(webpage + QStringLiteral("HTTP Error 429: Too Many Requests (caused by <HTTPError 429: Too Many Requests>)")),
        Kind::RateLimited);
    row("2026.12.06 rate-limited (exceptions.py:63)", QStringLiteral("HTTP Error 429: Too Many Requests"), Kind::RateLimited);

    // No network or name resolution: the engine passes on the resolver's words.
    const QString noName = QString::fromLocal8Bit(gai_strerror(EAI_NONAME));
    // Resolver errors have a text table of their own, so gai_strerror is used and not system().
    // The -2 and -3 written into the rows below are the values glibc gives EAI_NONAME and
    // EAI_AGAIN.
    const QString again = QString::fromLocal8Bit(gai_strerror(EAI_AGAIN));
    row("2023.03.04 name not known (common.py:835)",
        downloadError(webpage + QStringLiteral("<urlopen error [Errno -2] %1>").arg(noName)), Kind::Network);
    // One arg() call fills both places, because it replaces every occurrence of the
    // lowest-numbered marker. The message thus repeats the error inside its "caused by" part.
    row("2025.04.30 name resolution (common.py:913)",
        downloadError(webpage + QStringLiteral("[Errno -3] %1 (caused by TransportError(\"[Errno -3] %1\"))").arg(again)),
        Kind::Network);
    // The number is written out as Linux has it for ECONNREFUSED, while the text comes from the
    // system. The next row takes both from errnoText().
    row("2026.12.06 refused (common.py:911)",
        downloadError(webpage + QStringLiteral("[Errno 111] %1").arg(system(ECONNREFUSED))), Kind::Network);
    row("2026.12.06 unreachable", downloadError(webpage + errnoText(ENETUNREACH)), Kind::Network);

    // The JavaScript challenge, or no runtime for it.
    row("2023.03.04 nsig (youtube.py:3693)",
        QStringLiteral("nsig extraction failed: You may experience throttling for some formats"), Kind::JsChallenge);
    row("2023.03.04 signature (youtube.py:3673)",
        QStringLiteral("[youtube] abc: Signature extraction failed: Some formats may be missing"), Kind::JsChallenge);
    row("2023.03.04 only images (YoutubeDL.py:2588)",
        downloadError(QStringLiteral("[youtube] abc: Only images are available for download. use --list-formats to see them")),
        Kind::JsChallenge);
    // The ending differs from the 2023.03.04 row, which warns of throttling, so "nsig extraction
    // failed" is the part both have in common.
    row("2025.04.30 nsig (youtube/_video.py:3273)", QStringLiteral("nsig extraction failed: Some formats may be missing"),
        Kind::JsChallenge);
    row("2025.04.30 only images (YoutubeDL.py:2848)",
        QStringLiteral("Only images are available for download. use --list-formats to see them"), Kind::JsChallenge);
    row("2026.12.06 n challenge (youtube/_video.py:3427)",
        QStringLiteral("[youtube] abc: n challenge solving failed: Some formats may be missing. Ensure you have a supported "
                       "JavaScript runtime and challenge solver script distribution installed."),
        Kind::JsChallenge);
    // Neither "challenge" nor "extraction failed" occurs here, so the missing runtime has to be
    // recognised by words of its own.
    row("2026.12.06 no runtime (youtube/_video.py:3045)",
        QStringLiteral("No supported JavaScript runtime could be found. Only deno is enabled by default; "), Kind::JsChallenge);
    row("2026.12.06 only images (YoutubeDL.py:2933)",
        downloadError(QStringLiteral("[youtube] abc: Only images are available for download. use --list-formats to see them")),
        Kind::JsChallenge);

    // Cookies that could not be read (cookies.py).
    row("2023.03.04 no firefox database (cookies.py:141)",
        QStringLiteral("FileNotFoundError: could not find firefox cookies database in /tmp/p"), Kind::Cookies);
    // The browser's name stands in the middle of the phrase and changes from row to row, and the
    // path may be quoted or not. Recognition can rest only on the words around them.
    row("2023.03.04 no chromium database (cookies.py:281)",
        QStringLiteral("FileNotFoundError: could not find chromium cookies database in \"/tmp/p\""), Kind::Cookies);
    row("2023.03.04 unknown browser (cookies.py:122)", QStringLiteral("ValueError: unknown browser: netscape"), Kind::Cookies);
    row("2023.03.04 decryption (cookies.py:893)",
        QStringLiteral("failed to decrypt cookie (AES-CBC) because UTF-8 decoding failed. Possibly the key is wrong?"), Kind::Cookies);
    row("2023.03.04 json file (utils.py:1676)",
        QStringLiteral("LoadError: Cookies file must be Netscape formatted, not JSON. See  "), Kind::Cookies);
    row("2023.03.04 no secretstorage (cookies.py:809)",
        QStringLiteral("secretstorage not available as the `secretstorage` module is not installed. "), Kind::Cookies);
    row("2025.04.30 cookie load error (cookies.py:113)", QStringLiteral("CookieLoadError: failed to load cookies"), Kind::Cookies);
    row("2025.04.30 no firefox database (cookies.py:144)",
        QStringLiteral("could not find firefox cookies database in /home/u/.mozilla/firefox"), Kind::Cookies);
    // The word "cookie" does not occur here, nor in the rows for an unknown browser and a locked
    // database. Looking for it alone would miss these failures, just as it would wrongly catch the
    // sign-in advice.
    row("2025.04.30 dpapi (cookies.py:1086)",
        QStringLiteral("Failed to decrypt with DPAPI. See  https://github.com/yt-dlp/yt-dlp/issues/10927  for more info"),
        Kind::Cookies);
    row("2026.12.06 no chromium database (cookies.py:318)",
        QStringLiteral("could not find chromium cookies database in \"/home/u/.config/chromium\""), Kind::Cookies);
    row("2026.12.06 mac check (cookies.py:1061)",
        QStringLiteral("failed to decrypt cookie (AES-GCM) because the MAC check failed. Possibly the key is wrong?"), Kind::Cookies);
    row("2026.12.06 unknown browser (cookies.py:124)", QStringLiteral("unknown browser: nosuchbrowser"), Kind::Cookies);
    row("2026.12.06 locked database", QStringLiteral("OperationalError: database is locked"), Kind::Cookies);
    // This text has two types in front, the adapter's and the one of the error it wraps. The kind
    // must come out the same as for the bare Firefox message.
    row("our adapter's wrapper",
        QStringLiteral("CookiesUnreadable: the cookies of firefox could not be read: FileNotFoundError: could not find "
                       "firefox cookies database in /x"),
        Kind::Cookies);

    // The disk: downloader/http.py passes on the system's error.
    row("2023.03.04 disk full (http.py:291)",
        downloadError(QStringLiteral("unable to write data: ") + errnoText(ENOSPC)), Kind::DiskFull);
    row("2025.04.30 disk full (http.py:282)", downloadError(QStringLiteral("unable to write data: ") + errnoText(ENOSPC)),
        Kind::DiskFull);
    // Nothing here says what was being written; the system's error alone has to give DiskFull,
    // whether or not "unable to write data" comes before it.
    row("2026.12.06 disk full (http.py:277)", QStringLiteral("OSError: ") + errnoText(ENOSPC), Kind::DiskFull);
    // "unable to open for writing" would fit many causes, such as missing permission. It is the
    // system's text for ENAMETOOLONG that makes this a name that is too long.
    row("2023.03.04 name too long (http.py:278)",
        downloadError(QStringLiteral("unable to open for writing: ") + errnoText(ENAMETOOLONG)), Kind::NameTooLong);
    row("2025.04.30 name too long (http.py:269)",
        downloadError(QStringLiteral("unable to open for writing: ") + errnoText(ENAMETOOLONG)), Kind::NameTooLong);
    row("2026.12.06 name too long (http.py:270)", QStringLiteral("unable to open for writing: ") + errnoText(ENAMETOOLONG),
        Kind::NameTooLong);

    // Everything else.
    row("2025.04.30 requested format", downloadError(QStringLiteral("[generic] x: Requested format is not available")), Kind::Other);
    // A null string must come back as Other, without a match on nothing.
    row("empty", QString(), Kind::Other);
}

void TestFailureReason::kinds()
{
    QFETCH(QString, message);
    QFETCH(int, kind);
    // Comparing as int lets QTest print both values when a row fails; they are the enum's numbers,
    // not its names.
    QCOMPARE(int(FailureReason::kindOf(message)), kind);
}

// The fragments are fixed English texts, cut down to the words that decide. The list is kept by
// hand, so a new kind needs its own fragment here to be covered.
void TestFailureReason::everyKindHasItsOwnText()
{
    // One message per kind; each sentence differs and says what to try.
    const QStringList messages{
        QStringLiteral("only available for registered users"), QStringLiteral("Private video"),
        QStringLiteral("confirm your age"), QStringLiteral("geo restriction"), QStringLiteral("Unsupported URL: x"),
        QStringLiteral("HTTP Error 404"), QStringLiteral("HTTP Error 403"), QStringLiteral("HTTP Error 429"),
        QStringLiteral("Name or service not known"), QStringLiteral("n challenge"), QStringLiteral("unknown browser: x"),
        QStringLiteral("No space left on device"), QStringLiteral("File name too long")};
    // A set drops duplicates: the 13 messages must leave 13 texts, and 12 would mean that two
    // kinds share a sentence.
    QSet<QString> texts;
    for (const QString &message : messages) {
        // For Other, textFor() answers with the message itself, which would differ from the rest
        // and so slip through the count below. This check names the unrecognised fragment at once.
        QVERIFY2(FailureReason::kindOf(message) != Kind::Other, qPrintable(message));
        const QString text = FailureReason::textFor(message);
        QVERIFY2(text.count(QLatin1Char('.')) >= 2, qPrintable(text)); // what happened, then what to try
        texts.insert(text);
    }
    QCOMPARE(texts.size(), messages.size());
    // Pins one sentence word for word, since the checks above would accept other wording. The
    // message comes without type or advice, so the bot check has to be recognised from its core
    // alone.
    QCOMPARE(FailureReason::textFor(QStringLiteral("Sign in to confirm you're not a bot")),
             QStringLiteral("This site asks you to sign in. Choose your browser under Sign in\u2026 in the menu."));
}

void TestFailureReason::otherGivesTheEnginesFirstLine_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // Both "DownloadError: " and "ERROR: " go, but "[generic] x: " stays although it ends in a
    // colon too, so cutting at the last colon would take too much.
    QTest::newRow("type and ERROR taken off")
        << QStringLiteral("DownloadError: ERROR: [generic] x: Requested format is not available")
        << QStringLiteral("[generic] x: Requested format is not available");
    // Here only the type stands in front, without ERROR, and the second line, "more", is dropped.
    QTest::newRow("first line only") << QStringLiteral("EngineChanged: this engine has no YoutubeDL.x\nmore")
                                     << QStringLiteral("this engine has no YoutubeDL.x");
    QTest::newRow("plain text kept") << QStringLiteral("no format usable for video")
                                     << QStringLiteral("no format usable for video");
}

void TestFailureReason::otherGivesTheEnginesFirstLine()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // This holds only while the three messages remain of kind Other; if kindOf() came to recognise
    // one, textFor() would give that kind's sentence and the row would fail.
    QCOMPARE(FailureReason::textFor(message), shown);
}

QTEST_GUILESS_MAIN(TestFailureReason)
#include "tst_failurereason.moc"
