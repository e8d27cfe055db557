#pragma once
#include <QString>

// Why an engine call failed, in the user's words: a short sentence and one
// thing to try, read off the engine's own message. The row's status text
// stays as it is; this goes into its tooltip and accessible description.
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
        Forbidden,
        RateLimited,
        Network,
        JsChallenge,
        Cookies,
        DiskFull,
        NameTooLong,
    };

    static Kind kindOf(const QString &engineMessage);
    // The sentence for the kind; for Other the engine's own first line.
    static QString textFor(const QString &engineMessage);
    // The message without the exception's type name and the engine's "ERROR: ".
    static QString firstLine(const QString &engineMessage);
};
