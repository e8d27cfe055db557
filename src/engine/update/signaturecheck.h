#pragma once
#include <QByteArray>
#include <QString>

// Checks a detached OpenPGP signature against one trusted public key, with
// RNP. Nothing else is trusted: no user keyring is read.
class SignatureCheck {
public:
    // The key from QUILLOW_ENGINE_KEY when that is set, else yt-dlp's
    // release key shipped in the program. Empty, with a reason, when the
    // file cannot be read.
    static QByteArray trustedKey(QString *error);

    // True when `signature` holds at least one valid signature of `data`
    // made by `publicKey` (armored or binary). Otherwise false, with a
    // reason in *error.
    static bool verify(const QByteArray &publicKey, const QByteArray &data, const QByteArray &signature, QString *error);
};
