#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Our own engine release host on 127.0.0.1 (tests/support/releaseserver.py):
// releases made of a real yt-dlp file built from the newest Debian engine,
// sums signed by a throw-away OpenPGP key, and deno's zip. The releases are
// made once per CTest run, for every test of the update, by a fixture
// (FIXTURE_RELEASES in releaseserver.py names them). Everything it starts
// ends with it; the server also stops by itself after ten minutes.
class ReleaseHost {
public:
    ReleaseHost();
    ~ReleaseHost();
    ReleaseHost(const ReleaseHost &) = delete;
    ReleaseHost &operator=(const ReleaseHost &) = delete;

    // The two test inputs CTest's fixtures provide: the folder that holds the
    // newest Debian engine's yt_dlp package, and deno's zip made from its npm
    // package. Empty, with a message saying how to get it, when missing.
    static QString newestEnginePackage(QString *error);
    static QString denoZip(QString *error);

    // The releases made by the fixture input_releases, in QUILLOW_TEST_RELEASES.
    static QString releases(QString *error);

    // What every test of the update does first: finds the test inputs.
    bool prepare(QString *error);
    QString enginePackage() const { return m_package; }
    // The engine file of that name in FIXTURE_ENGINES.
    QString engineFile(const QString &name) const;
    // Unpacks deno from its zip into `folder`, for PATH.
    bool unpackDeno(const QString &folder, QString *error);

    // Serves the releases and deno's zip.
    bool start(QString *error);

    // The public key of the releases' signer, for QUILLOW_ENGINE_KEY.
    QString keyFile() const;
    QString recordUrl(const QString &release) const;
    QString denoUrl() const;
    // The folder of a release, or of the host's bad answers ("misbehave").
    QString folderUrl(const QString &name) const;
    QString path() const { return m_dir.path(); }
    // How often the server was asked for that path so far.
    int requests(const QString &path);
    // How many bytes of a body without end went out for that path before
    // the client hung up; -1 when the server said nothing within waitMs.
    qint64 bytesSent(const QString &path, int waitMs = 30000);

private:
    void readLog();
    bool run(const QString &program, const QStringList &arguments, QString *error, int timeoutMs = 60000);

    QTemporaryDir m_dir;
    QString m_package;
    QString m_releases;
    QString m_denoZip;
    QProcess m_server;
    int m_port = 0;
    QStringList m_log;
};
