#pragma once

#include "model/task.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <string>
#include <vector>

namespace quenzo {

// The search's match rule: a task matches when its name, description, client, team member or key
// contains the term, compared after the full Unicode lower-case mapping (the same in every
// locale) and with canonically equivalent sequences taken as equal. Nothing else is folded.
class TaskSearch {
public:
    explicit TaskSearch(const QString& term);

    bool matches(const task& t) const;
    bool fieldMatches(const QString& field) const;

    // The form both sides are compared in: lower case, then canonically composed.
    static QString folded(const QString& text);
    // The same as UTF-8, appended to `out`.
    static void appendFolded(const QString& text, std::string& out);

    // The folded term, and the same as UTF-8.
    const QString& term() const { return term_; }
    const QByteArray& termUtf8() const { return termUtf8_; }

private:
    QString term_;
    QByteArray termUtf8_;
};

// The folded texts of the searched fields of a list, kept between searches so that a keystroke
// scans one contiguous block instead of every task's own texts. Each entry holds the texts it
// was folded from; as shared texts are never changed in place, an entry is current exactly when
// its texts are still the task's (same data and length), and it is folded again otherwise.
// Substrings of UTF-8 match exactly where the texts' substrings do, so the block is UTF-8.
class TaskSearchIndex {
public:
    // The tasks of `tasks` that match, in their order.
    QList<task> hits(const QList<task>& tasks, const TaskSearch& search);

private:
    static constexpr int fieldCount = 5;
    // Ends every field in the block: the byte never occurs in UTF-8, so no match crosses it.
    static constexpr char fieldEnd = '\xFF';

    struct Entry {
        std::array<QString, fieldCount> source;
        size_t offset = 0;
        size_t length = 0;
        bool stale = true;
    };

    static std::array<const QString*, fieldCount> fields(const task& t);
    static bool current(const Entry& entry, const task& t);
    // Lays the entries out again in list order, folding the stale ones.
    void rebuild(const QList<task>& tasks);

    std::vector<Entry> entries_;
    // Every entry's folded fields, each ended by fieldEnd, in list order; starts_ has where each
    // entry begins.
    std::string folded_;
    std::vector<size_t> starts_;
};

} // namespace quenzo
