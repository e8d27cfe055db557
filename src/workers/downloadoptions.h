#pragma once
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// Engine settings of one download attempt, from the row's FormatChoice
// (`values`, thirteen fields), the output template and the mode text.
QVariantMap buildDownloadSettings(const QVariantList &values, const QString &outmlp,
                                  const QString &mode, const std::optional<QString> &proxyPort,
                                  bool thumbnail, bool subtitles);

// The choice's merge flag (field 7): only a real boolean true merges.
bool isMergeFlag(const QVariant &flag);
