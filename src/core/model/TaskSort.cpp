#include "model/TaskManager.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// Sorting by a column makes every task's key once, sorts the keys with their positions, and then
// moves the tasks into their new places. Equal keys keep their positions' order, so the sort is
// stable in both directions.

namespace quenzo {

namespace {

// ---- A stable sort of keyed entries ----

// Sorts entries stably by their digits, least significant first: `digit(e, d)` is digit d (0 to
// digits - 1) of an entry, a byte. Passes in which every entry has the same digit are skipped.
template <typename Entry, typename Digit>
void radixSort(Entry* first, Entry* last, int digits, Digit digit) {
    const size_t n = static_cast<size_t>(last - first);
    if (n < 2) {
        return;
    }
    std::vector<std::array<size_t, 256>> counts(static_cast<size_t>(digits));
    for (auto& c : counts) {
        c.fill(0);
    }
    for (const Entry* e = first; e != last; ++e) {
        for (int d = 0; d < digits; ++d) {
            ++counts[static_cast<size_t>(d)][digit(*e, d)];
        }
    }
    const std::unique_ptr<Entry[]> buffer(new Entry[n]);
    Entry* from = first;
    Entry* to = buffer.get();
    for (int d = 0; d < digits; ++d) {
        std::array<size_t, 256>& c = counts[static_cast<size_t>(d)];
        if (std::find(c.begin(), c.end(), n) != c.end()) {
            continue;
        }
        size_t sum = 0;
        for (size_t& k : c) {
            const size_t here = k;
            k = sum;
            sum += here;
        }
        for (size_t i = 0; i < n; ++i) {
            to[c[digit(from[i], d)]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != first) {
        std::copy(from, from + n, first);
    }
}

// ---- Number keys: status, priority and points in time ----

struct NumberEntry {
    quint64 key; // the signed value with its sign bit flipped, so that it orders unsigned
    qsizetype index;
};

std::vector<qsizetype> numberOrder(std::vector<NumberEntry>& entries, bool ascending) {
    // Descending takes every digit's complement: the order of the keys reverses, and equal keys
    // keep their positions' order.
    const unsigned flip = ascending ? 0u : 0xFFu;
    radixSort(entries.data(), entries.data() + entries.size(), 8,
              [flip](const NumberEntry& e, int d) {
                  return static_cast<unsigned>((e.key >> (8 * d)) & 0xFFu) ^ flip;
              });
    std::vector<qsizetype> order;
    order.reserve(entries.size());
    for (const NumberEntry& e : entries) {
        order.push_back(e.index);
    }
    return order;
}

quint64 orderedBits(qint64 value) {
    return static_cast<quint64>(value) ^ (quint64(1) << 63);
}

// A point in time as milliseconds since the epoch. Asking the system's time zone for every task
// makes a sort slow (each question may even read the zone file again), so for local times the
// offset from UTC is asked once per week: when the first moment of a week and that of the next
// have the same offset, it holds throughout the week (zones do not switch twice within a week).
// In a week with a switch each day is looked at, and on the day of the switch every time asks
// for itself.
class EpochMSecs {
public:
    qint64 operator()(const QDateTime& moment) {
        if (moment.timeSpec() != Qt::LocalTime || !moment.isValid()) {
            return moment.toMSecsSinceEpoch();
        }
        const qint64 day = moment.date().toJulianDay() - epochDay;
        if (day < -maxDays || day > maxDays) {
            return moment.toMSecsSinceEpoch();
        }
        const int offset = offsetOfDay(day);
        if (offset == varies) {
            return moment.toMSecsSinceEpoch();
        }
        return day * msecsPerDay + moment.time().msecsSinceStartOfDay() -
               static_cast<qint64>(offset) * 1000;
    }

private:
    // The offset that holds through the whole day (days counted from 1970-01-01), or `varies`.
    int offsetOfDay(qint64 day) {
        if (day == lastDay_) {
            return lastOffset_;
        }
        const qint64 week = day >= 0 ? day / 7 : -((-day + 6) / 7);
        auto it = weeks_.constFind(week);
        if (it == weeks_.constEnd()) {
            it = weeks_.insert(week, sameOffset(week * 7, week * 7 + 7));
        }
        lastDay_ = day;
        lastOffset_ = *it != varies ? *it : sameOffset(day, day + 1);
        return lastOffset_;
    }

    // The offset of the first moment of `from` when the first moment of `to` has it too.
    int sameOffset(qint64 from, qint64 to) {
        const int first = startOffset(from);
        return first != varies && first == startOffset(to) ? first : varies;
    }

    int startOffset(qint64 day) {
        auto it = starts_.constFind(day);
        if (it == starts_.constEnd()) {
            const QDateTime start = QDate::fromJulianDay(day + epochDay).startOfDay();
            it = starts_.insert(day, start.isValid() ? start.offsetFromUtc() : varies);
        }
        return *it;
    }

    static constexpr qint64 epochDay = 2440588; // 1970-01-01
    static constexpr qint64 msecsPerDay = 86400000;
    static constexpr qint64 maxDays = 100000000;
    static constexpr int varies = std::numeric_limits<int>::min();
    QHash<qint64, int> weeks_;
    QHash<qint64, int> starts_;
    qint64 lastDay_ = std::numeric_limits<qint64>::min();
    int lastOffset_ = 0;
};

// ---- Text keys ----
// A text is compared in its NFC form by code points. Its UTF-8 bytes have exactly that order, so
// each key is written once, as UTF-8, into one buffer. The entries are sorted eight bytes at a
// time: by the bytes at the current depth (and how many bytes are left, up to nine), and the
// entries that still tie after eight more bytes are sorted again from there.

struct TextEntry {
    quint64 chunk;  // eight bytes from the current depth on, zero-padded
    quint32 index;  // the task's position
    quint32 length; // the key's length in bytes
    quint8 rest;    // bytes left from the current depth on, at most 9 (9: more than eight)
};

class TextKeys {
public:
    explicit TextKeys(qsizetype count, size_t units) {
        entries_.reserve(static_cast<size_t>(count));
        reserve(units + 16);
    }

    void add(const QString& text, qsizetype index) {
        const size_t offset = used_;
        // Below U+0300 every text is already in NFC; only the others need the normalisation.
        if (appendUtf8(text) >= 0x300) {
            used_ = offset;
            appendUtf8(text.normalized(QString::NormalizationForm_C));
        }
        addEntry(offset, index);
    }

    // A time of day as the table shows it: "%02d:%02d".
    void addTime(qint64 hour, qint64 minute, qsizetype index) {
        const size_t offset = used_;
        reserve(used_ + 48);
        appendTwoDigits(hour);
        buffer_[used_++] = ':';
        appendTwoDigits(minute);
        addEntry(offset, index);
    }

    std::vector<qsizetype> order(bool ascending) {
        sortFrom(entries_.data(), entries_.data() + entries_.size(), 0, ascending);
        std::vector<qsizetype> result;
        result.reserve(entries_.size());
        for (const TextEntry& e : entries_) {
            result.push_back(e.index);
        }
        return result;
    }

private:
    const char* bytesOf(const TextEntry& e) const { return buffer_.get() + offsets_[e.index]; }

    void setChunk(TextEntry& e, size_t depth) const {
        const char* bytes = bytesOf(e);
        quint64 chunk = 0;
        const size_t left = e.length > depth ? e.length - depth : 0;
        const size_t take = std::min<size_t>(left, 8);
        for (size_t i = 0; i < 8; ++i) {
            chunk <<= 8;
            if (i < take) {
                chunk |= static_cast<unsigned char>(bytes[depth + i]);
            }
        }
        e.chunk = chunk;
        e.rest = static_cast<quint8>(std::min<size_t>(left, 9));
    }

    // Sorts [first, last), whose entries agree on their first `depth` bytes.
    void sortFrom(TextEntry* first, TextEntry* last, size_t depth, bool ascending) {
        struct Range {
            TextEntry* first;
            TextEntry* last;
            size_t depth;
        };
        std::vector<Range> pending{{first, last, depth}};
        size_t tied = 0;
        while (!pending.empty()) {
            const Range r = pending.back();
            pending.pop_back();
            // Equal texts (a client's name on many tasks) need no further levels.
            if (r.depth > 0 && allEqual(r.first, r.last, r.depth)) {
                continue;
            }
            // Below the first level the entries' bytes lie in no particular order: fetch ahead.
            constexpr qsizetype ahead = 8;
            for (TextEntry* e = r.first; e != r.last; ++e) {
                if (r.last - e > ahead) {
                    __builtin_prefetch(bytesOf(e[ahead]) + r.depth);
                }
                setChunk(*e, r.depth);
            }
            if (r.last - r.first >= 1024) {
                const unsigned flip = ascending ? 0u : 0xFFu;
                // Digit 0 is `rest`, the least significant part; digits 1 to 8 are the chunk's
                // bytes.
                radixSort(r.first, r.last, 9, [flip](const TextEntry& e, int d) {
                    const unsigned byte =
                        d == 0 ? static_cast<unsigned>(e.rest)
                               : static_cast<unsigned>((e.chunk >> (8 * (d - 1))) & 0xFFu);
                    return byte ^ flip;
                });
            } else if (ascending) {
                std::sort(r.first, r.last, [](const TextEntry& a, const TextEntry& b) {
                    if (a.chunk != b.chunk) {
                        return a.chunk < b.chunk;
                    }
                    return a.rest != b.rest ? a.rest < b.rest : a.index < b.index;
                });
            } else {
                std::sort(r.first, r.last, [](const TextEntry& a, const TextEntry& b) {
                    if (a.chunk != b.chunk) {
                        return a.chunk > b.chunk;
                    }
                    return a.rest != b.rest ? a.rest > b.rest : a.index < b.index;
                });
            }
            // Entries with more than eight bytes left that tie here go on from depth + 8.
            for (TextEntry* run = r.first; run != r.last;) {
                TextEntry* end = run + 1;
                while (end != r.last && end->chunk == run->chunk && end->rest == run->rest) {
                    ++end;
                }
                if (run->rest == 9 && end - run > 1) {
                    pending.push_back({run, end, r.depth + 8});
                    tied += static_cast<size_t>(end - run);
                }
                run = end;
            }
            // When many keys go deeper, their remaining bytes are first laid out again in the
            // entries' order, so that the deeper levels read them one after another.
            if (r.depth == 0 && tied >= entries_.size() / 8) {
                relayoutFrom(8);
            }
        }
    }

    // Whether the entries, which agree on their first `depth` bytes, agree on all of them.
    bool allEqual(const TextEntry* first, const TextEntry* last, size_t depth) const {
        const size_t length = first->length;
        const char* bytes = bytesOf(*first) + depth;
        for (const TextEntry* e = first + 1; e != last; ++e) {
            if (e->length != length ||
                std::memcmp(bytesOf(*e) + depth, bytes, length - depth) != 0) {
                return false;
            }
        }
        return true;
    }

    void relayoutFrom(size_t depth) {
        const size_t total = used_;
        std::unique_ptr<char[]> laid(new char[total + depth]);
        size_t at = depth;
        constexpr size_t ahead = 8;
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (i + ahead < entries_.size()) {
                const TextEntry& next = entries_[i + ahead];
                __builtin_prefetch(bytesOf(next) + depth);
                __builtin_prefetch(bytesOf(next) + next.length);
            }
            TextEntry& e = entries_[i];
            const size_t left = e.length > depth ? e.length - depth : 0;
            if (left > 0) {
                std::memcpy(laid.get() + at, bytesOf(e) + depth, left);
            }
            offsets_[e.index] = at - depth;
            at += left;
        }
        buffer_ = std::move(laid);
        capacity_ = total + depth;
        used_ = at;
    }

    void addEntry(size_t offset, qsizetype index) {
        offsets_.push_back(offset);
        entries_.push_back(
            {0, static_cast<quint32>(index), static_cast<quint32>(used_ - offset), 0});
    }

    void reserve(size_t size) {
        if (size <= capacity_) {
            return;
        }
        const size_t capacity = std::max(size, capacity_ * 2);
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (used_ > 0) {
            std::memcpy(grown.get(), buffer_.get(), used_);
        }
        buffer_ = std::move(grown);
        capacity_ = capacity;
    }

    // Writes the text as UTF-8; returns its largest UTF-16 code unit.
    char16_t appendUtf8(const QString& text) {
        const qsizetype n = text.size();
        reserve(used_ + 3 * static_cast<size_t>(n));
        const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
        char* out = buffer_.get() + used_;
        char16_t largest = 0;
        qsizetype i = 0;
        while (i < n) {
            // Eight ASCII characters at a time, the common case.
            if (i + 8 <= n) {
                char16_t block = 0;
                for (int k = 0; k < 8; ++k) {
                    block |= p[i + k];
                }
                if (block < 0x80) {
                    for (int k = 0; k < 8; ++k) {
                        out[k] = static_cast<char>(p[i + k]);
                    }
                    out += 8;
                    i += 8;
                    continue;
                }
            }
            char32_t c = p[i];
            largest = std::max(largest, p[i]);
            if (c < 0x80) {
                *out++ = static_cast<char>(c);
            } else if (c < 0x800) {
                *out++ = static_cast<char>(0xC0 | (c >> 6));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 &&
                       p[i + 1] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
                ++i;
                *out++ = static_cast<char>(0xF0 | (c >> 18));
                *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                // The rest of the BMP; a lone surrogate keeps its place by its own value.
                *out++ = static_cast<char>(0xE0 | (c >> 12));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            }
            ++i;
        }
        used_ = static_cast<size_t>(out - buffer_.get());
        return largest;
    }

    void appendTwoDigits(qint64 n) {
        if (n >= 0 && n < 100) {
            buffer_[used_++] = static_cast<char>('0' + n / 10);
            buffer_[used_++] = static_cast<char>('0' + n % 10);
            return;
        }
        char text[32];
        const int len = std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(n));
        std::memcpy(buffer_.get() + used_, text, static_cast<size_t>(len));
        used_ += static_cast<size_t>(len);
    }

    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
    size_t used_ = 0;
    std::vector<size_t> offsets_;
    std::vector<TextEntry> entries_;
};

enum class Column {
    Name,
    Desc,
    Status,
    Date,
    Priority,
    Due,
    Key,
    StartTime,
    EndTime,
    Client,
    TeamMember,
    None
};

Column columnOf(const std::optional<QString>& key) {
    using CI = TaskManager::CellIdentifiers;
    if (!key) {
        return Column::None;
    }
    const QString& id = *key;
    if (id == CI::NameCell)
        return Column::Name;
    if (id == CI::DescCell)
        return Column::Desc;
    if (id == CI::StatusCell)
        return Column::Status;
    if (id == CI::DateCell)
        return Column::Date;
    if (id == CI::PriorityCell)
        return Column::Priority;
    if (id == CI::DueCell)
        return Column::Due;
    if (id == CI::KeyCell)
        return Column::Key;
    if (id == CI::StartTime)
        return Column::StartTime;
    if (id == CI::EndTime)
        return Column::EndTime;
    if (id == CI::ClientCell)
        return Column::Client;
    if (id == CI::TeamMemberCell)
        return Column::TeamMember;
    return Column::None;
}

// The positions of the tasks of `list` in sorted order.
std::vector<qsizetype> sortedOrder(const QList<task>& list, Column column, bool ascending) {
    const qsizetype n = list.size();
    const task* tasks = list.constData();
    auto textOrder = [&](auto field) {
        TextKeys keys(n, static_cast<size_t>(n) * 32);
        // The texts lie all over the heap; asking for them a few tasks ahead lets the memory
        // fetch several at once.
        constexpr qsizetype ahead = 16;
        for (qsizetype i = 0; i < n; ++i) {
            if (i + ahead < n) {
                const QString& next = field(tasks[i + ahead]);
                __builtin_prefetch(next.constData());
                __builtin_prefetch(next.constData() + next.size());
            }
            keys.add(field(tasks[i]), i);
        }
        return keys.order(ascending);
    };
    auto timeOrder = [&](auto hour, auto minute) {
        TextKeys keys(n, static_cast<size_t>(n) * 5);
        for (qsizetype i = 0; i < n; ++i) {
            keys.addTime(hour(tasks[i]), minute(tasks[i]), i);
        }
        return keys.order(ascending);
    };
    auto byNumber = [&](auto field) {
        std::vector<NumberEntry> entries;
        entries.reserve(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i) {
            entries.push_back({orderedBits(field(tasks[i])), i});
        }
        return numberOrder(entries, ascending);
    };
    switch (column) {
    case Column::Name:
        return textOrder([](const task& t) -> const QString& { return t.name; });
    case Column::Desc:
        return textOrder([](const task& t) -> const QString& { return t.desc; });
    case Column::Key:
        return textOrder([](const task& t) -> const QString& { return t.key; });
    case Column::Client:
        return textOrder([](const task& t) -> const QString& { return t.client; });
    case Column::TeamMember:
        return textOrder([](const task& t) -> const QString& { return t.teamMember; });
    case Column::StartTime:
        return timeOrder([](const task& t) { return t.startHour; },
                         [](const task& t) { return t.startMin; });
    case Column::EndTime:
        return timeOrder([](const task& t) { return t.endHour; },
                         [](const task& t) { return t.endMin; });
    case Column::Status:
        return byNumber([](const task& t) { return t.status; });
    case Column::Priority:
        return byNumber([](const task& t) { return t.priority; });
    case Column::Date: {
        EpochMSecs msecs;
        return byNumber([&](const task& t) { return msecs(t.date); });
    }
    case Column::Due: {
        EpochMSecs msecs;
        return byNumber([&](const task& t) { return msecs(t.due); });
    }
    case Column::None:
        break;
    }
    return {};
}

// Puts the task at position order[p] into position p, following each cycle of the permutation so
// that every task is moved once. Tasks are relocatable (task.h): a move is a copy of its bytes.
// The walk through the cycles is written down first; the moves then know their next tasks well
// ahead and can have them fetched while they copy.
void permute(QList<task>& list, const std::vector<qsizetype>& order) {
    const size_t n = order.size();
    // The positions of every cycle in the order they are visited, each closed by its start.
    std::vector<size_t> walk;
    walk.reserve(n + n / 2);
    std::vector<bool> placed(n, false);
    for (size_t start = 0; start < n; ++start) {
        if (placed[start] || static_cast<size_t>(order[start]) == start) {
            continue;
        }
        size_t at = start;
        do {
            placed[at] = true;
            walk.push_back(at);
            at = static_cast<size_t>(order[at]);
        } while (at != start);
        walk.push_back(start);
    }

    unsigned char* data = reinterpret_cast<unsigned char*>(list.data());
    constexpr size_t size = sizeof(task);
    constexpr size_t ahead = 12;
    alignas(task) unsigned char held[size];
    const size_t steps = walk.size();
    size_t i = 0;
    while (i < steps) {
        const size_t start = walk[i++];
        std::memcpy(held, data + start * size, size);
        size_t to = start;
        for (;; ++i) {
            if (i + ahead < steps) {
                const unsigned char* next = data + walk[i + ahead] * size;
                for (size_t line = 0; line < size; line += 64) {
                    __builtin_prefetch(next + line);
                }
                __builtin_prefetch(next + size - 1);
            }
            const size_t from = walk[i];
            if (from == start) {
                std::memcpy(data + to * size, held, size);
                ++i;
                break;
            }
            std::memcpy(data + to * size, data + from * size, size);
            to = from;
        }
    }
}

} // namespace

void TaskManager::sort(const SortDescriptor& sortDescriptor) {
    const Column column = columnOf(sortDescriptor.key);
    if (column == Column::None) {
        return;
    }
    const std::vector<qsizetype> order = sortedOrder(tasks, column, sortDescriptor.ascending);
    const qsizetype n = tasks.size();

    // The view shares `tasks`. It lets go for the moment, so that the tasks can be moved in
    // place instead of copied, and then takes the reordered list with its rows renumbered: it
    // shows the same rows in the same order until it is rebuilt.
    TaskView& view = tasksInView;
    const bool viewOnTasks = n > 0 && view.source_.isSharedWith(tasks);
    if (viewOnTasks) {
        view.source_ = QList<task>();
    }
    // A list still shared with another one (such as the backup made when the file was read,
    // which keeps its order) is copied first, in its own order, which reads the tasks' texts one
    // after another; then the tasks move to their places.
    tasks.detach();
    permute(tasks, order);

    if (viewOnTasks) {
        std::vector<qsizetype> newPlace(static_cast<size_t>(n));
        for (qsizetype p = 0; p < n; ++p) {
            newPlace[static_cast<size_t>(order[static_cast<size_t>(p)])] = p;
        }
        if (view.all_) {
            view.rows_ = std::move(newPlace);
            view.all_ = false;
        } else {
            for (qsizetype& row : view.rows_) {
                row = newPlace[static_cast<size_t>(row)];
            }
        }
        view.source_ = tasks;
    }
}

} // namespace quenzo
