#pragma once
#include <QString>
#include <QVariantMap>

class QSettings;

// Where the cookies for signed-in visits come from: at most one source,
// a browser (signin/browser, in the engine's BROWSER[+KEYRING][:PROFILE][::CONTAINER]
// form) or a cookies file in the Netscape format (signin/cookiesfile).
// Neither set means no cookies.
struct SignInSetting {
    static const QString kBrowserKey;
    static const QString kFileKey;

    QString browser;
    QString cookiesFile;

    static SignInSetting from(const QSettings &settings);
    static SignInSetting read(); // the user's settings
    // Makes the given source the only one; an empty one clears both.
    void writeTo(QSettings &settings) const;

    bool isSet() const { return !browser.isEmpty() || !cookiesFile.isEmpty(); }
    // The engine settings that carry the source: signin_browser (the four
    // parts, or the text when it is not in the engine's form) or
    // signin_cookiesfile, and signin_stamp, which changes when the cookies
    // on disk change. A browser wins over a file when both are set.
    void addTo(QVariantMap &engineSettings, const QString &home) const;
};
