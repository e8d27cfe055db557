#include "workers/progresshook.h"

std::optional<QVariantList> makeProgressReport(const ProgressRecord &, const HookContext &, QVariant *)
{
    return std::nullopt;
}
