/*
 * Finds the version at which a release's lock lines hold this build. updateIdentifier makes the
 * text that names the build, and updateCap tries each line's pattern on such a text and keeps the
 * lowest version that applies.
 */
#include "engine/update/updatelocks.h"
#include "engine/update/releaserecord.h"

#include <QList>
#include <QRegularExpression>

namespace {
// Matching at the start only, and not to the end: as Python's re.match.
bool matchesFromStart(const QString &pattern, const QString &text)
{
    const QRegularExpression expression(pattern);
    if (!expression.isValid())
        return false;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const auto anchored = QRegularExpression::AnchorAtOffsetMatchOption;
#else
    const auto anchored = QRegularExpression::AnchoredMatchOption;
#endif
    return expression.match(text, 0, QRegularExpression::NormalMatch, anchored).hasMatch();
}
} // namespace

QString updateIdentifier(const QString &pythonVersion)
{
    return QStringLiteral("zip Python ") + pythonVersion;
}

std::optional<QString> updateCap(const QByteArray &locks, const QString &repo, const QString &identifier)
{
    // The closing space keeps out a repository whose name merely begins with `repo`.
    const QString prefix = QStringLiteral("lockV2 ") + repo + QLatin1Char(' ');
    std::optional<QString> cap;
    const QList<QByteArray> lines = locks.split('\n');
    for (QByteArray raw : lines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        if (!line.startsWith(prefix))
            continue;
        // "lockV2 <repo> <version> <pattern>": the pattern is the rest of the
        // line and may hold spaces.
        const QString rest = line.mid(prefix.size());
        const int space = rest.indexOf(QLatin1Char(' '));
        // Skips a line with no pattern (-1) and one with an empty version (0).
        if (space <= 0)
            continue;
        const QString version = rest.left(space);
        const QString pattern = rest.mid(space + 1);
        if (!isEngineVersion(version) || !matchesFromStart(pattern, identifier))
            continue;
        // Line order does not matter: 2024.10.22 and 2023.11.16 both matching gives 2023.11.16
        // either way round.
        if (!cap || compareVersions(version, *cap) < 0)
            cap = version;
    }
    return cap;
}
