#pragma once
#include <QDateTime>
#include <QString>

// The row's output template: folder, "/", time stamp, "_%(title)s.%(ext)s".
QString outputTemplate(const QString &folder, const QDateTime &now);
