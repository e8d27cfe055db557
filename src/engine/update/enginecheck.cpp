/*
 * Starts the given program as a child process to import an engine file, and compares what it
 * prints with the expected version. Exit status, exit code and output must all be right; otherwise
 * the reason goes to the optional error text.
 */
#include "engine/update/enginecheck.h"

#include <QProcess>
#include <QProcessEnvironment>

// Blocks the caller: up to 10 seconds for the start, 60 for the run and 5 more after a kill.
bool EngineCheck::passes(const QString &file, const QString &version, QString *error) const
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The engine under test comes from the file alone.
    env.remove(QStringLiteral("QUILLOW_ENGINE_PATH"));
    env.remove(QStringLiteral("PYTHONPATH"));
    check.setProcessEnvironment(env);
    check.start(m_program, {QStringLiteral("--check-engine"), file});
    if (!check.waitForStarted(10000))
        return fail(QStringLiteral("the check could not start: %1").arg(check.errorString()));
    if (!check.waitForFinished(kTimeLimitSeconds * 1000)) {
        check.kill();
        check.waitForFinished(5000);
        return fail(QStringLiteral("the check took longer than %1 seconds").arg(kTimeLimitSeconds));
    }
    const QString out = QString::fromUtf8(check.readAllStandardOutput());
    // Only the last line of the error output is kept, where a Python traceback names its
    // exception.
    QString said = QString::fromUtf8(check.readAllStandardError()).trimmed().section(QLatin1Char('\n'), -1);
    // The check names the file it was given; the caller names the release.
    const QString named = QStringLiteral("engine: %1 failed its check: ").arg(file);
    if (said.startsWith(named))
        said = said.mid(named.size());
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
        return fail(QStringLiteral("it does not import: %1").arg(said.isEmpty() ? QStringLiteral("the check failed") : said));
    QString printed = out;
    // Takes off one newline only: "1\n" passes for version "1", while "1\n\n" does not.
    if (printed.endsWith(QLatin1Char('\n')))
        printed.chop(1);
    // Shortened for the message alone; the comparison uses the full text.
    if (printed != version)
        return fail(QStringLiteral("it reports version %1, not %2").arg(printed.simplified().left(80), version));
    return true;
}
