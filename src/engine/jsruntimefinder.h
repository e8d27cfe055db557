#pragma once
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// A JavaScript runtime the engine can run its challenge solvers in.
struct JsRuntime {
    QString name;    // as the engine's js_runtimes setting names it: deno, node, quickjs, bun
    QString path;
    QString version; // as the runtime reports it: "2.5.6"
};

// Finds the runtime the engine should use: deno, then node, then quickjs,
// then bun, each first in the engine folder and then on PATH, taking the
// first whose version is new enough for the engine's solvers. Runs each
// candidate to learn its version, so call it off the GUI thread.
class JsRuntimeFinder {
public:
    struct Kind {
        QString name;
        QString program;     // the executable's name
        QStringList args;    // what makes it print its version
        QString pattern;     // the version, in the first capture
        QVector<int> minimum;
    };
    static const QVector<Kind> &kinds();

    JsRuntimeFinder(QString engineFolder, QString pathVariable);
    // From the user's engine folder and PATH.
    JsRuntimeFinder();

    // The first that will do; each one passed over adds a line to passedOver.
    std::optional<JsRuntime> find(QStringList *passedOver = nullptr) const;

    // The version in a runtime's answer, or empty.
    static QString versionIn(const Kind &kind, const QString &output);
    static bool newEnough(const Kind &kind, const QString &version);

    static constexpr int kTimeLimitMs = 5000;

private:
    QStringList candidates(const Kind &kind) const;

    QString m_engineFolder;
    QString m_pathVariable;
};
