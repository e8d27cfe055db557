#pragma once
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Engine files for the tests, made the way the engine's publisher makes its
// one-file build (support/make_zipapp.py), and a way to see which engine a
// started program loaded. Each call blocks for at most a minute.
class EngineFiles {
public:
    // The engine the tests run with: the folder in QUILLOW_ENGINE_PATH, or
    // the system's when it is not set.
    static QString testedEnginePath();

    // The version and the folder of the yt_dlp package that Python imports
    // with modulePath first on its path (empty: the system's engine).
    static bool importedEngine(const QString &modulePath, QString *version, QString *folder, QString *error);

    // Packs the engine the tests run with into an engine file at output and
    // gives its version; copies it from QUILLOW_TEST_PACKED_ENGINE when set.
    static bool packTestedEngine(const QString &output, QString *version, QString *error);

    // An engine file holding only these files (archive path: content), for
    // damaged engines the real one cannot be made to be.
    static bool packFiles(const QString &output, const QMap<QString, QByteArray> &files, QString *error);

    // Starts the real program with env and a runtime folder of its own, and
    // returns its output up to the engine's start line (or what came before
    // it failed to come within a minute); ends the program then.
    static QStringList startLines(const QString &program, QProcessEnvironment env);
    // The one line that names the loaded engine, or empty.
    static QString loadedLine(const QStringList &lines);
};
