#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Our own engine release host on 127.0.0.1 (tests/support/releaseserver.py):
// releases made of a real yt-dlp file built from a yt_dlp package folder,
// sums signed by a throw-away OpenPGP key, and deno's zip. Everything it
// starts ends with it; the server also stops by itself after ten minutes.
class ReleaseHost {
public:
    ReleaseHost();
    ~ReleaseHost();
    ReleaseHost(const ReleaseHost &) = delete;
    ReleaseHost &operator=(const ReleaseHost &) = delete;

    // The two test inputs scripts/test.sh provides: the folder that holds the
    // newest Debian engine's yt_dlp package, and deno's zip made from its npm
    // package. Empty, with a message saying how to get it, when missing.
    static QString newestEnginePackage(QString *error);
    static QString denoZip(QString *error);

    // What every test of the update does first: finds the two test inputs
    // and makes the keys.
    bool prepare(QString *error);
    QString enginePackage() const { return m_package; }
    // Unpacks deno from its zip into `folder`, for PATH.
    bool unpackDeno(const QString &folder, QString *error);

    // Makes the signing keys ("release", trusted through keyFile(), and
    // "other", trusted by no one).
    bool makeKeys(QString *error);
    // Builds a yt-dlp file from `package`, reporting `version` when given,
    // or failing its import when `broken`.
    QString makeEngine(const QString &package, const QString &name, const QString &version, bool broken, QString *error);
    // A release named `name` (see releaseserver.py make-case for mutations).
    bool addRelease(const QString &name, const QString &engineFile, const QString &version, const QString &mutation,
                    QString *error);
    // Serves the releases added so far, and deno's zip.
    bool start(QString *error);

    QString keyFile() const;
    QString recordUrl(const QString &release) const;
    QString denoUrl() const;
    QString path() const { return m_dir.path(); }
    // How often the server was asked for that path so far.
    int requests(const QString &path);

private:
    bool run(const QString &program, const QStringList &arguments, QString *error, int timeoutMs = 60000);

    QTemporaryDir m_dir;
    QString m_package;
    QString m_denoZip;
    QProcess m_server;
    int m_port = 0;
    QStringList m_log;
};
