#pragma once
#include "formats/mediainfo.h"
#include <QHash>
#include <QMetaType>
#include <QString>
#include <memory>

// What remains of an engine instance once its extraction is over: plain C++
// data only, so it can travel to the GUI thread and be asked for resolution
// texts there without touching the interpreter.
class EngineInstance {
public:
    EngineInstance() = default;
    static EngineInstance fromMediaInfo(const MediaInfo &info);
    void setResolution(const QString &formatId, const QString &text);
    QString resolution(const MediaFormat &format) const;

private:
    QHash<QString, QString> m_resolutions;
};

Q_DECLARE_METATYPE(EngineInstance)
