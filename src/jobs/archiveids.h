#pragma once
#include <QMetaType>
#include <QMultiHash>
#include <QHash>
#include <QString>

// The lines of a download archive as a set: "<extractor> <id>", as the
// engine writes them. Held by id, each extractor's name stored once, so a
// line costs little more than its id, and an entry that a list gave without
// its extractor ("? <id>") is found by its id alone.
class ArchiveIds {
public:
    // A line of the file; blanks around it do not count, a blank line is none.
    void insert(const QString &line);
    // The same for a line of the file as it is, in UTF-8 (without its newline).
    void insertUtf8(const char *line, int size);
    void insert(const ArchiveIds &more);
    // A whole line, or "? <id>": the id under any extractor.
    bool contains(const QString &line) const;
    // Room for `lines` more, as a whole file is read.
    void reserve(int lines) { m_extractorsById.reserve(int(m_extractorsById.size()) + lines); }
    int size() const { return int(m_extractorsById.size()); }
    bool isEmpty() const { return m_extractorsById.isEmpty(); }

private:
    void insertSplit(const QString &id, const QByteArray &extractor);

    // A line without a blank is kept whole, under no extractor.
    QMultiHash<QString, QString> m_extractorsById;
    // Each extractor's one string, by its bytes.
    QHash<QByteArray, QString> m_extractors;
};

Q_DECLARE_METATYPE(ArchiveIds)
