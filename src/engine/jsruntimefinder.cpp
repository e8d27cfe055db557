/*
 * Walks the table of runtime kinds, gathers the executables of each, runs them one at a time and
 * judges the version they print. The order of kinds outranks the place: a usable deno on PATH wins
 * over a node in the engine folder. The search blocks while a candidate runs, up to the time limit
 * for each.
 */
#include "engine/jsruntimefinder.h"
#include "engine/enginefolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {
// Each run of digits becomes one part, whatever separates them: "2.5.6" gives {2, 5, 6} and
// "2023-12-09" gives {2023, 12, 9}.
QVector<int> numbers(const QString &version)
{
    QVector<int> parts;
    static const QRegularExpression number(QStringLiteral("[0-9]+"));
    auto it = number.globalMatch(version);
    while (it.hasNext())
        parts.append(it.next().captured(0).toInt());
    return parts;
}

bool isExecutable(const QString &path)
{
    // Directories can carry the executable permission too, so being a file is checked as well.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}
} // namespace

const QVector<JsRuntimeFinder::Kind> &JsRuntimeFinder::kinds()
{
    // The oldest versions the engine's solvers support; quickjs has no
    // --version, and its help ends with status 1.
    static const QVector<Kind> all{
        {QStringLiteral("deno"), QStringLiteral("deno"), {QStringLiteral("--version")},
         QStringLiteral("^deno (\\S+)"), {2, 3, 0}},
        {QStringLiteral("node"), QStringLiteral("node"), {QStringLiteral("--version")},
         QStringLiteral("^v(\\S+)"), {22, 0, 0}},
        {QStringLiteral("quickjs"), QStringLiteral("qjs"), {QStringLiteral("--help")},
         QStringLiteral("^QuickJS(?:-ng)?\\s+version\\s+(\\S+)"), {2023, 12, 9}},
        {QStringLiteral("bun"), QStringLiteral("bun"), {QStringLiteral("--version")},
         QStringLiteral("^(\\S+)"), {1, 2, 11}},
    };
    return all;
}

JsRuntimeFinder::JsRuntimeFinder(QString engineFolder, QString pathVariable)
    : m_engineFolder(std::move(engineFolder)), m_pathVariable(std::move(pathVariable))
{
}

JsRuntimeFinder::JsRuntimeFinder() : JsRuntimeFinder(EngineFolder::defaultPath(), qEnvironmentVariable("PATH")) {}

QString JsRuntimeFinder::versionIn(const Kind &kind, const QString &output)
{
    // With the multiline option ^ matches at every line start, so a warning printed before the
    // version does not hide it.
    const QRegularExpression pattern(kind.pattern, QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(output.trimmed());
    return match.hasMatch() ? match.captured(1) : QString();
}

bool JsRuntimeFinder::newEnough(const Kind &kind, const QString &version)
{
    const QVector<int> have = numbers(version);
    if (have.isEmpty())
        return false;
    // QuickJS-ng, the maintained fork, counts 0.10.1 where QuickJS gives a
    // date; the engine takes any of its versions.
    if (kind.name == QLatin1String("quickjs") && have.first() < 1000)
        return have > QVector<int>{0};
    // Vectors compare part by part as numbers, so 2.10.0 passes a minimum of 2.3.0. A shorter one
    // that is otherwise equal counts as less: "2.3" would be too old.
    return !(have < kind.minimum);
}

QStringList JsRuntimeFinder::candidates(const Kind &kind) const
{
    QStringList found;
    const QString inFolder = EngineFolder(m_engineFolder).runtimeFile(kind.program);
    if (isExecutable(inFolder))
        found << inFolder;
#ifdef Q_OS_WIN
    const QString program = kind.program + QStringLiteral(".exe");
#else
    const QString program = kind.program;
#endif
    for (const QString &dir : m_pathVariable.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        const QString path = QDir(dir).absoluteFilePath(program);
        // A folder listed twice on PATH would otherwise have its program run twice.
        if (isExecutable(path) && !found.contains(path))
            found << path;
    }
    return found;
}

std::optional<JsRuntime> JsRuntimeFinder::find(QStringList *passedOver) const
{
    for (const Kind &kind : kinds()) {
        for (const QString &path : candidates(kind)) {
            QProcess process;
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(path, kind.args);
            // Also false when the program could not be started, so that case gets the same line as
            // a timeout. The exit status is not looked at, since quickjs ends its help with 1.
            if (!process.waitForFinished(kTimeLimitMs)) {
                process.kill();
                // Gives the killed program up to a second to end before its QProcess is destroyed.
                process.waitForFinished(1000);
                if (passedOver)
                    *passedOver << QStringLiteral("%1 did not tell its version").arg(path);
                continue;
            }
            const QString version = versionIn(kind, QString::fromLocal8Bit(process.readAll()));
            if (version.isEmpty() || !newEnough(kind, version)) {
                if (passedOver)
                    *passedOver << (version.isEmpty() ? QStringLiteral("%1 gave no version").arg(path)
                                                      : QStringLiteral("%1 %2 is too old").arg(path, version));
                continue;
            }
            return JsRuntime{kind.name, path, version};
        }
    }
    return std::nullopt;
}
