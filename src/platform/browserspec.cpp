/*
 * Splits a browser specification into four fields and joins them again. In "firefox::none" the
 * lookahead stops the profile from starting at the second colon, so the profile stays empty and
 * "none" becomes the container.
 */
#include "platform/browserspec.h"

#include <QRegularExpression>

std::optional<BrowserSpec> BrowserSpec::parse(const QString &text)
{
    // The engine's own pattern for its --cookies-from-browser argument.
    static const QRegularExpression form(QStringLiteral(
        "^(?<name>[^+:]+)(?:\\s*\\+\\s*(?<keyring>[^:]+))?(?:\\s*:\\s*(?!:)(?<profile>.+?))?(?:\\s*::\\s*(?<container>.+))?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    BrowserSpec spec;
    spec.browser = match.captured(QStringLiteral("name")).trimmed().toLower();
    spec.keyring = match.captured(QStringLiteral("keyring")).trimmed().toUpper();
    spec.profile = match.captured(QStringLiteral("profile"));
    spec.container = match.captured(QStringLiteral("container"));
    if (spec.browser.isEmpty())
        return std::nullopt;
    return spec;
}

// The keyring is held in upper case but written in lower case: "chrome+KWALLET" parses to KWALLET
// and is written as "chrome+kwallet".
QString BrowserSpec::text() const
{
    QString out = browser;
    if (!keyring.isEmpty())
        out += QLatin1Char('+') + keyring.toLower();
    if (!profile.isEmpty())
        out += QLatin1Char(':') + profile;
    if (!container.isEmpty())
        out += QStringLiteral("::") + container;
    return out;
}
