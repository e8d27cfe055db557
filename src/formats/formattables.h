#pragma once
#include "formats/mediainfo.h"
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <functional>

// Asks the engine instance for a format's resolution text.
using ResolutionOf = std::function<QString(const MediaFormat &)>;

// The video and audio tables offered by the format dialog.
struct FormatTables {
    bool hasWebm = false;
    bool hasMp4 = false;
    bool has140 = false;
    bool hasM4a = false;
    QString audioFormat;
    QVariant m4aSize = QStringLiteral("UnKnown"); // qlonglong bytes, or the text "UnKnown"
    QVariantList ssList;                          // heights (int) then "--" entries
    QMap<QString, MediaFormat> formats2;

    QStringList text0List, text1List, text2List, text3List, text4List;
    QStringList text0audioList, text1audioList, text3audioList, text2audioList;
};

FormatTables buildFormatTables(const MediaInfo &info, const ResolutionOf &resolutionOf);
