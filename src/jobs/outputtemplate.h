#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// The row's output template: folder, "/", time stamp, "_%(title)s.%(ext)s".
// Unique within the run: a template equal to one issued before gets "-2",
// "-3", ... on its time stamp, so that two rows never write one file.
// Safe to call from any thread.
QString outputTemplate(const QString &folder, const QDateTime &now);

// Counts a template issued by an earlier run (a kept job) as issued, so that
// no new row of this run gets its names.
void reserveOutputTemplate(const QString &outtmpl);

// A template split for the engine: the folder goes to it literally, only the
// name is a template. No "/" means no folder.
struct SplitTemplate {
    std::optional<QString> folder;
    QString name;
};
SplitTemplate splitTemplate(const QString &outtmpl);
