#pragma once
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <optional>

// One unfinished job as the program keeps it between runs: enough to bring
// its row back as it was last shown and to go on with the same files.
struct KeptJob {
    // Where the row stood. A failed row comes back failed; every other kept
    // state comes back paused, since nothing runs until the user says so.
    enum class State { Starting, Downloading, Paused, Failed, Restarting };

    QString address;
    QVariantList choice;    // the thirteen fields of the confirmed choice
    QString outputTemplate; // with its time stamp, so the names stay the same
    int offset = 0;         // the progress offset, 0 or 100
    QString title;
    QString size;
    int bar = 0;            // the progress bar's value
    QString percent;        // the completion text as shown ("Completed: 33%")
    QString duration;       // the duration text as shown ("03:32")
    QString extension;
    QString thumbnail;      // the thumbnail's address, empty when none came
    // The file system the download folder was on when the job was kept, as
    // decimal text; empty when not known (files of earlier versions).
    QString device;
    State state = State::Paused;

    bool operator==(const KeptJob &other) const;
};

QString stateName(KeptJob::State state);

QJsonObject keptJobToJson(const KeptJob &job);
// nullopt, with `error` saying which field is at fault, for a record that
// lacks a field, holds one of the wrong type or out of range, or would make
// a download write anywhere but inside its absolute folder or fetch from
// anything but a web address (the file is outside input like any other).
std::optional<KeptJob> keptJobFromJson(const QJsonObject &object, QString *error);
