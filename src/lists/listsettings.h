#pragma once
#include <QString>

// The settings of lists and of the download queue, read from the user's
// settings; a missing or unusable value gives its default.
struct ListSettings {
    int maxEntries = 5000;      // lists/maxEntries: entries read of one list
    double requestSleep = 0.75; // lists/requestSleep: seconds between a list's page requests
    int parallel = 3;           // downloads/parallel: downloads at once; 0 means no limit
    QString archive;            // lists/archive: one archive file for every folder, when set

    static ListSettings read();
};
