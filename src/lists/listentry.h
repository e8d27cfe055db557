#pragma once
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// One entry of a list as the engine read it flat: nothing of it resolved yet.
struct ListEntry {
    int index = 0;       // 1-based place in the list
    QString url;         // its own address; empty when only the list reaches it
    QString title;       // empty when the list gives none
    std::optional<double> duration;
    // "<extractor> <id>"; "? <id>" when the list names no extractor; empty
    // when it gives no id either.
    QString archiveId;
    // Of an entry of a list inside the list (a channel's tab): that list's
    // title, and its address and the entry's place there, for an entry
    // without an address of its own. Empty and 0 otherwise.
    QString group;
    QString source;
    int place = 0;
};

// What the engine hands over while it reads a list: its title first, then
// entries in batches, the last one marked done.
struct ListBatch {
    bool isHeader = false;
    QString title;                 // header only
    // The list's own count, when it gives one: in the header, and in a later
    // batch that finds the count to mean something else (lists, not entries).
    std::optional<int> count;
    bool countChanged = false;     // a batch that carries a new count, or none
    QList<ListEntry> entries;
    bool done = false;
    bool truncated = false;        // more entries than were read
    QString note;                  // why reading stopped early, if it did
};

// The adapter's JSON for one batch; an unreadable text gives an empty batch.
ListBatch listBatchFromJson(const QByteArray &json);

Q_DECLARE_METATYPE(ListEntry)
Q_DECLARE_METATYPE(ListBatch)
