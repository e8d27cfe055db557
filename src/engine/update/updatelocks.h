#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// The release's "_update_spec": lines such as
//   lockV2 yt-dlp/yt-dlp 2024.10.22 zip Python 3\.8
// hold a build back at a version when the line's pattern matches, from its
// start, a text that names the build and the Python it runs on. Lines of
// another repository, comments and other kinds of line are ignored.

// The text the patterns are matched against: "zip Python <version>".
QString updateIdentifier(const QString &pythonVersion);

// The lowest version that a matching line of repository `repo` holds the
// build at, or none when no line holds it back. A pattern that is not a
// valid expression matches nothing.
std::optional<QString> updateCap(const QByteArray &locks, const QString &repo, const QString &identifier);
