#include "jobs/entryrange.h"

namespace {
// Reads the field left to right; blanks before any token are passed over.
class RangeScanner {
public:
    explicit RangeScanner(const QString &text) : m_text(text) {}

    bool atEnd()
    {
        skipBlanks();
        return m_pos >= m_text.size();
    }
    bool take(QChar c)
    {
        skipBlanks();
        if (m_pos >= m_text.size() || m_text.at(m_pos) != c)
            return false;
        ++m_pos;
        return true;
    }
    bool atDigit()
    {
        skipBlanks();
        return m_pos < m_text.size() && isDigit(m_text.at(m_pos));
    }
    // A place from 1 to kLargestEntryIndex. Stops as soon as the value is
    // too large, so that no count of digits can overflow it.
    std::optional<int> place()
    {
        if (!atDigit())
            return std::nullopt;
        int value = 0;
        for (; m_pos < m_text.size() && isDigit(m_text.at(m_pos)); ++m_pos) {
            value = value * 10 + (m_text.at(m_pos).unicode() - '0');
            if (value > kLargestEntryIndex)
                return std::nullopt;
        }
        return value >= 1 ? std::optional<int>(value) : std::nullopt;
    }

private:
    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    const QString &m_text;
    int m_pos = 0;
};
} // namespace

std::optional<EntryRange> EntryRange::parse(const QString &text)
{
    EntryRange range;
    RangeScanner scanner(text);
    while (!scanner.atEnd()) {
        const std::optional<int> first = scanner.place();
        if (!first)
            return std::nullopt;
        int last = *first;
        if (scanner.take(QLatin1Char('-'))) {
            const std::optional<int> end = scanner.atDigit() ? scanner.place() : std::numeric_limits<int>::max();
            if (!end || *end < *first)
                return std::nullopt;
            last = *end;
        }
        range.m_spans.append({*first, last});
        // A comma must be followed by another item; blanks alone separate too.
        if (scanner.take(QLatin1Char(',')) && scanner.atEnd())
            return std::nullopt;
    }
    return range;
}

bool EntryRange::contains(int index) const
{
    for (const Span &span : m_spans) {
        if (index >= span.first && index <= span.last)
            return true;
    }
    return false;
}

bool EntryRange::isEmpty() const
{
    return m_spans.isEmpty();
}
