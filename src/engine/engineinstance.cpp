#include "engine/engineinstance.h"

EngineInstance EngineInstance::fromMediaInfo(const MediaInfo &info)
{
    EngineInstance instance;
    if (info.formats)
        for (const MediaFormat &f : *info.formats)
            instance.setResolution(f.format_id, f.resolution);
    return instance;
}

void EngineInstance::setResolution(const QString &formatId, const QString &text)
{
    m_resolutions.insert(formatId, text);
}

QString EngineInstance::resolution(const MediaFormat &format) const
{
    // A format the instance never saw still has the text it was given.
    return m_resolutions.value(format.format_id, format.resolution);
}
