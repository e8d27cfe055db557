#pragma once
#include <QString>

// Why an engine call failed, in the user's words: a short sentence and one
// thing to try. The row's status text stays as it is; this goes into its
// tooltip and accessible description.
//
// The engine side hands over what it raised as a short tag ahead of its
// message, "<http:403> DownloadError: ERROR: ...": the HTTP status, the
// errno's name, the exception's class, or how reading the cookies failed.
// Names and numbers read the same in every language, so the tag decides;
// the engine's fixed English words only decide where no tag says more, and
// never those inside an address, a path or a video's id.
class FailureReason {
public:
    enum class Kind {
        Other,
        SignIn,
        Private,
        AgeRestricted,
        Country,
        Unsupported,
        NotFound,
        Gone,
        Forbidden,
        RateLimited,
        ServerError,
        Network,
        NoSuchHost,
        SecureConnection,
        JsChallenge,
        Cookies,
        CookiesFileMissing,
        CookiesFileDamaged,
        CookiesUndecryptable,
        KeyringMissing,
        CookiesLocked,
        BrowserNotFound,
        DiskFull,
        NameTooLong,
        NoPermission,
    };

    // "<tag> message"; the message alone for an empty or malformed tag.
    static QString tagged(const QString &tag, const QString &message);
    // The tag of a tagged message ("http:403"), else empty.
    static QString tagOf(const QString &message);

    static Kind kindOf(const QString &message);
    // The sentence for the kind; for Other the engine's own first line.
    static QString textFor(const QString &message);
    // The message without its tag, the exception's type name and the
    // engine's "ERROR: ".
    static QString firstLine(const QString &message);
};
