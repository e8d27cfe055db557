#pragma once
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include "lists/listrule.h"
#include <optional>

// A row that came from a list: where its entry is and the rule it is to be
// downloaded by.
struct ListEntryJob {
    QString list;      // the list's address
    int index = 0;     // 1-based place in the list
    QString url;       // the entry's own address; empty when the entry is only reachable through the list
    QString archiveId; // "<extractor> <id>", empty when not known
    QString folder;    // absolute
    ListRule rule;     // what it is downloaded by
    int listId = 0;    // which pasted list of this run the row came from (one notification per list)

    bool operator==(const ListEntryJob &other) const
    {
        return list == other.list && index == other.index && url == other.url && archiveId == other.archiveId
               && folder == other.folder && rule == other.rule && listId == other.listId;
    }
    bool operator!=(const ListEntryJob &other) const { return !(*this == other); }
};

// One unfinished job as the program keeps it between runs: enough to bring
// its row back as it was last shown and to go on with the same files.
struct KeptJob {
    // Where the row stood. A failed row comes back failed; every other kept
    // state comes back paused, since nothing runs until the user says so.
    // A waiting row is a list's entry whose turn has not come: it has no
    // confirmed choice yet (an empty choice and template), only its entry.
    enum class State { Starting, Downloading, Paused, Failed, Restarting, Waiting };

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
    // Present for a row that came from a list; absent from the files of
    // earlier versions.
    std::optional<ListEntryJob> entry;

    bool operator==(const KeptJob &other) const;
};

QString stateName(KeptJob::State state);

QJsonObject keptJobToJson(const KeptJob &job);
// nullopt, with `error` saying which field is at fault, for a record that
// lacks a field, holds one of the wrong type or out of range, or would make
// a download write anywhere but inside its absolute folder or fetch from
// anything but a web address (the file is outside input like any other).
// The fields of an entry are named "entry.<field>".
std::optional<KeptJob> keptJobFromJson(const QJsonObject &object, QString *error);
