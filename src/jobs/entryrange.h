#pragma once
#include <QString>
#include <QVector>
#include <limits>
#include <optional>

// The largest place in a list that a range or a kept row may name: far more
// entries than any list the engine can enumerate, and small enough that no
// arithmetic on it overflows.
constexpr int kLargestEntryIndex = 10000000;

// The entries a user names in the list dialog's range field, by their
// 1-based places: "1-20, 25, 30-" ("30-" runs to the end). Items are
// separated by commas or blanks; blanks are allowed around the dash.
class EntryRange {
public:
    // nullopt when the text is not a range (a letter, "5-3", "0", "-", a
    // lone ",", a number beyond kLargestEntryIndex). Blank text is the empty
    // range.
    static std::optional<EntryRange> parse(const QString &text);
    bool contains(int index) const;
    bool isEmpty() const;

private:
    struct Span {
        int first;
        int last; // the largest int for a span that runs to the end
    };
    QVector<Span> m_spans;
};
