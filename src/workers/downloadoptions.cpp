#include "workers/downloadoptions.h"

QVariantMap buildDownloadSettings(const QVariantList &, const QString &, const QString &,
                                  const std::optional<QString> &, bool, bool)
{
    return {};
}
