#pragma once

// One format rule for every chosen entry of a list.
struct ListRule {
    int height = 2160;      // best at or below it, else the lowest above
    bool audio = false;     // audio only instead of a height
    bool thumbnail = false;
    bool subtitles = false;

    bool operator==(const ListRule &other) const
    {
        return height == other.height && audio == other.audio && thumbnail == other.thumbnail
               && subtitles == other.subtitles;
    }
};
