/*
 * Keeps archive lines as a multi-hash from id to extractor name, so one id may stand under several
 * extractors. Both ways of inserting trim the line, split it at its first space and meet in
 * insertSplit(), which shares the name strings and drops duplicates. contains() trims and splits
 * in the same way, so a line is found in the form it was stored.
 */
#include "jobs/archiveids.h"
#include <cstring>

namespace {
const QLatin1String kWithoutExtractor("? ");
} // namespace

void ArchiveIds::insert(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return;
    const int blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0)
        insertSplit(trimmed, QByteArray());
    else
        insertSplit(trimmed.mid(blank + 1), trimmed.left(blank).toUtf8());
}

void ArchiveIds::insertUtf8(const char *line, int size)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    int from = 0, to = size;
    while (from < to && blank(line[from]))
        ++from;
    while (to > from && blank(line[to - 1]))
        --to;
    // Blanks beyond ASCII at either end: trimmed as a text is.
    if (from < to && (uchar(line[from]) >= 0x80 || uchar(line[to - 1]) >= 0x80)) {
        // Whitespace such as a no-break space takes several bytes in UTF-8, so the slower text
        // path decides what to trim.
        insert(QString::fromUtf8(line + from, to - from));
        return;
    }
    if (from == to)
        return;
    const char *space = static_cast<const char *>(memchr(line + from, ' ', size_t(to - from)));
    if (!space) {
        insertSplit(QString::fromUtf8(line + from, to - from), QByteArray());
        return;
    }
    // For "generic entry-3" the space is at 7: seven bytes of extractor before it, and 15 - 7 - 1
    // = 7 bytes of id after it.
    const int blankAt = int(space - line);
    // Looked up without a copy: most lines name an extractor already seen.
    insertSplit(QString::fromUtf8(space + 1, to - blankAt - 1), QByteArray::fromRawData(line + from, blankAt - from));
}

// `extractor` empty for a line without one; it may point into the caller's bytes.
void ArchiveIds::insertSplit(const QString &id, const QByteArray &extractor)
{
    QString name;
    if (!extractor.isEmpty()) {
        auto known = m_extractors.constFind(extractor);
        if (known == m_extractors.constEnd()) {
            // The key looked up may only point into the caller's buffer, so the stored key needs a
            // deep copy that outlives it.
            const QByteArray own(extractor.constData(), extractor.size());
            known = m_extractors.insert(own, QString::fromUtf8(own));
        }
        name = known.value();
    }
    // A multi-hash would keep the same pair twice, and size() would then count it twice.
    if (!m_extractorsById.contains(id, name))
        m_extractorsById.insert(id, name);
}

void ArchiveIds::insert(const ArchiveIds &more)
{
    // A null name marks a line without an extractor; the others are joined again as "extractor
    // id", so that the names come from this set's own table.
    for (auto it = more.m_extractorsById.cbegin(); it != more.m_extractorsById.cend(); ++it)
        insert(it.value().isNull() ? it.key() : it.value() + QLatin1Char(' ') + it.key());
}

bool ArchiveIds::contains(const QString &line) const
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return false;
    if (trimmed.startsWith(kWithoutExtractor)) {
        const QString id = trimmed.mid(kWithoutExtractor.size()).trimmed();
        // Equal keys lie next to each other, so the walk ends at the first other id. Entries
        // stored without an extractor do not answer a "? " question.
        for (auto it = m_extractorsById.constFind(id); it != m_extractorsById.constEnd() && it.key() == id; ++it) {
            if (!it.value().isEmpty())
                return true;
        }
        return false;
    }
    const int blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return m_extractorsById.contains(trimmed, QString());
    return m_extractorsById.contains(trimmed.mid(blank + 1), trimmed.left(blank));
}
