#pragma once
#include "formats/formattables.h"
#include <QString>
#include <QVariantList>
#include <optional>

// What a confirmed choice says before it is laid out as a FormatChoice.
struct ChoiceFields {
    QString folder;
    QString url;
    std::optional<double> duration;
    int row = 0;          // the job's row
    bool audio = false;   // audio only instead of a video height
    QString formatId;     // the chosen video row's, or audio row's in audio mode
    QString sizeText;     // that row's size text
    QString audioExt;     // the chosen audio row's ext
    bool thumbnail = false;
    bool subtitles = false;
};

// The thirteen fields a download reads, in their order: folder, format id,
// url, duration, size text, m4a size, row, merge flag, audio format id, mode
// "0"/"1", audio ext, thumbnail "1"/"0", subtitles "1"/"0". The dialog and
// the list rule both build their choices here, so that a row from a list
// downloads exactly as one the user confirmed.
QVariantList formatChoice(const FormatTables &tables, const ChoiceFields &fields);
