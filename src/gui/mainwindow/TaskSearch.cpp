/*
 * Finds the tasks whose searched texts contain a term, comparing both sides in one folded form.
 * TaskSearch tests a single task or field directly, while TaskSearchIndex keeps the folded texts
 * of a whole list in one block of bytes. Each call of hits marks the entries whose texts changed,
 * rebuilds the block if needed, scans it once and maps each match position back to a task through
 * the entry starts.
 */
#include "mainwindow/TaskSearch.h"

#include <algorithm>

namespace quenzo {

// term_ is declared before termUtf8_ and so is initialised first, which the second initialiser
// relies on.
TaskSearch::TaskSearch(const QString& term)
    : term_(folded(term))
    , termUtf8_(term_.toUtf8()) {}

QString TaskSearch::folded(const QString& text) {
    return text.toLower().normalized(QString::NormalizationForm_C);
}

void TaskSearch::appendFolded(const QString& text, std::string& out) {
    // Most texts are ASCII, where the lower-case mapping is the ASCII one.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    const size_t start = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (c >= 0x80) {
            // Drops what was appended so far and folds the whole text, since composition can join
            // an ASCII letter with the mark after it: "e" and U+0301 become one character.
            out.resize(start);
            out += folded(text).toStdString();
            return;
        }
        out.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c + 0x20 : c));
    }
}

bool TaskSearch::fieldMatches(const QString& field) const {
    return folded(field).contains(term_);
}

bool TaskSearch::matches(const task& t) const {
    return fieldMatches(t.name) || fieldMatches(t.desc) || fieldMatches(t.client) ||
           fieldMatches(t.teamMember) || fieldMatches(t.key);
}

std::array<const QString*, TaskSearchIndex::fieldCount> TaskSearchIndex::fields(const task& t) {
    return {&t.name, &t.desc, &t.client, &t.teamMember, &t.key};
}

bool TaskSearchIndex::current(const Entry& entry, const task& t) {
    if (entry.stale) {
        return false;
    }
    const auto texts = fields(t);
    for (int k = 0; k < fieldCount; ++k) {
        const QString& now = *texts[k];
        const QString& then = entry.source[k];
        // Two empty texts count as equal whatever their data pointers are.
        if (now.size() != then.size() || (now.constData() != then.constData() && !now.isEmpty())) {
            return false;
        }
    }
    return true;
}

void TaskSearchIndex::rebuild(const QList<task>& tasks) {
    std::string block;
    block.reserve(folded_.size());
    starts_.resize(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        const size_t start = block.size();
        if (entry.stale) {
            const auto texts = fields(tasks.at(static_cast<qsizetype>(i)));
            for (int k = 0; k < fieldCount; ++k) {
                entry.source[k] = *texts[k];
                TaskSearch::appendFolded(*texts[k], block);
                block.push_back(fieldEnd);
            }
            entry.stale = false;
        } else {
            // A current entry is copied from its old place in the old block, so folded_ must stay
            // untouched until the loop ends.
            block.append(folded_, entry.offset, entry.length);
        }
        entry.offset = start;
        entry.length = block.size() - start;
        starts_[i] = start;
    }
    folded_ = std::move(block);
}

QList<task> TaskSearchIndex::hits(const QList<task>& tasks, const TaskSearch& search) {
    const size_t n = static_cast<size_t>(tasks.size());
    bool changed = entries_.size() != n;
    entries_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (!current(entries_[i], tasks.at(static_cast<qsizetype>(i)))) {
            entries_[i].stale = true;
            changed = true;
        }
    }
    if (changed) {
        rebuild(tasks);
    }

    const QByteArray& needle = search.termUtf8();
    const size_t m = static_cast<size_t>(needle.size());
    // An empty term is contained in any text, so the whole list is the answer. Returning here also
    // keeps m - 1 below from wrapping round.
    if (m == 0) {
        return tasks;
    }
    // Horspool over the whole block; after a match the scan goes on with the next entry.
    std::array<size_t, 256> shift;
    shift.fill(m);
    // Maps a byte to its distance from the needle's end, leaving out the last byte. For "abca", m
    // is 4: a gives 3, b gives 2, c gives 1 and other bytes give 4.
    for (size_t j = 0; j + 1 < m; ++j) {
        shift[static_cast<unsigned char>(needle[j])] = m - 1 - j;
    }
    std::vector<qsizetype> matched;
    const char* text = folded_.data();
    const size_t size = folded_.size();
    const char last = needle[m - 1];
    size_t pos = 0;
    auto next = starts_.begin();
    while (pos + m <= size) {
        const char c = text[pos + m - 1];
        if (c == last && std::equal(needle.begin(), needle.end() - 1, text + pos)) {
            // The match lies in the entry before the first start greater than pos. With starts 0,
            // 10 and 25 and a match at 12, next points to 25 and index 1 is recorded. Positions
            // only grow, so the lookup resumes from the previous next.
            next = std::upper_bound(next, starts_.end(), pos);
            matched.push_back(static_cast<qsizetype>(next - starts_.begin()) - 1);
            if (next == starts_.end()) {
                break;
            }
            pos = *next;
            continue;
        }
        pos += shift[static_cast<unsigned char>(c)];
    }
    // Every task a hit: the list itself, shared, instead of a copy of each task.
    if (matched.size() == n) {
        return tasks;
    }
    QList<task> result;
    result.reserve(static_cast<qsizetype>(matched.size()));
    for (const qsizetype i : matched) {
        result.append(tasks.at(i));
    }
    return result;
}

} // namespace quenzo
