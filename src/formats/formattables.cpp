#include "formats/formattables.h"

FormatTables buildFormatTables(const MediaInfo &, const ResolutionOf &) { return {}; }
