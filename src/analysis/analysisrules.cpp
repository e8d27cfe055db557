#include "analysis/analysisrules.h"

QVariantMap analysisSettings(const std::optional<QString> &) { return {}; }
bool hasUsableVideoFormat(const MediaInfo &, const ResolutionOf &) { return false; }
