#pragma once
#include <QString>
#include <optional>

// Which browser's cookies to use, in the engine's own form
// BROWSER[+KEYRING][:PROFILE][::CONTAINER]: "firefox", "chrome+gnomekeyring",
// "chromium:/home/u/.config/chromium/Default", "firefox:abc.default::none".
// Only the form is checked here; the engine says which browsers and
// keyrings it knows.
struct BrowserSetting {
    QString browser;   // lower case
    QString keyring;   // upper case; empty: the engine picks
    QString profile;   // a name or a path; empty: the most recently used
    QString container; // empty: every container

    static std::optional<BrowserSetting> parse(const QString &text);
    QString text() const;
    // Whether text() reads back as this very setting. A profile that holds
    // "::" does not (the engine's form takes it for the start of a
    // container; its 2023 and 2026 versions alike), nor one that starts
    // with ":" or with or ends in white space, which the form drops.
    bool readsBack() const;
};
