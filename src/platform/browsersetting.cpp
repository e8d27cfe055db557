#include "platform/browsersetting.h"

#include <QRegularExpression>

std::optional<BrowserSetting> BrowserSetting::parse(const QString &text)
{
    // The engine's own pattern for its --cookies-from-browser argument.
    static const QRegularExpression form(QStringLiteral(
        "^(?<name>[^+:]+)(?:\\s*\\+\\s*(?<keyring>[^:]+))?(?:\\s*:\\s*(?!:)(?<profile>.+?))?(?:\\s*::\\s*(?<container>.+))?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    BrowserSetting setting;
    // Only browser and keyring are case-folded; a profile may be a path and a container a name,
    // where case can matter.
    setting.browser = match.captured(QStringLiteral("name")).trimmed().toLower();
    setting.keyring = match.captured(QStringLiteral("keyring")).trimmed().toUpper();
    setting.profile = match.captured(QStringLiteral("profile"));
    setting.container = match.captured(QStringLiteral("container"));
    if (setting.browser.isEmpty())
        return std::nullopt;
    return setting;
}

// Empty fields lose their separator too, since a bare "+" or ":" would not parse again.
QString BrowserSetting::text() const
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

bool BrowserSetting::readsBack() const
{
    const std::optional<BrowserSetting> back = parse(text());
    return back && back->browser == browser && back->keyring == keyring.toUpper() && back->profile == profile
           && back->container == container;
}
