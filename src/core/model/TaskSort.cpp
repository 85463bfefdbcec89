#include "model/TaskManager.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

namespace quenzo {

namespace {

enum class Kind { Text, Integer, Time };

// UTF-16 code units ordered as the code points they encode: surrogates (U+D800..U+DFFF) stand
// for code points above U+FFFF, so they must sort after U+E000..U+FFFF.
inline char16_t codePointOrder(char16_t unit) {
    if (unit >= 0xD800) {
        return unit >= 0xE000 ? static_cast<char16_t>(unit - 0x800)
                              : static_cast<char16_t>(unit + 0x2000);
    }
    return unit;
}

int compareByCodePoint(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.utf16());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] != pb[i]) {
            return codePointOrder(pa[i]) < codePointOrder(pb[i]) ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString timeText(qint64 hour, qint64 minute) {
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(hour),
                             static_cast<long long>(minute));
}

struct Key {
    QString text;
    qint64 number = 0;
};

} // namespace

void TaskManager::sort(const SortDescriptor& sortDescriptor) {
    if (!sortDescriptor.key) {
        return;
    }
    using CI = CellIdentifiers;
    const QString& id = *sortDescriptor.key;

    // Each task's key is made once per sort, not once per comparison.
    std::function<Key(const task&)> keyOf;
    Kind kind = Kind::Text;
    auto text = [](const QString& s) { return Key{s.normalized(QString::NormalizationForm_C), 0}; };
    if (id == CI::NameCell) {
        keyOf = [&](const task& t) { return text(t.name); };
    } else if (id == CI::DescCell) {
        keyOf = [&](const task& t) { return text(t.desc); };
    } else if (id == CI::StatusCell) {
        kind = Kind::Integer;
        keyOf = [](const task& t) { return Key{{}, t.status}; };
    } else if (id == CI::DateCell) {
        kind = Kind::Integer;
        keyOf = [](const task& t) { return Key{{}, t.date.toMSecsSinceEpoch()}; };
    } else if (id == CI::PriorityCell) {
        kind = Kind::Integer;
        keyOf = [](const task& t) { return Key{{}, t.priority}; };
    } else if (id == CI::DueCell) {
        kind = Kind::Integer;
        keyOf = [](const task& t) { return Key{{}, t.due.toMSecsSinceEpoch()}; };
    } else if (id == CI::KeyCell) {
        keyOf = [&](const task& t) { return text(t.key); };
    } else if (id == CI::StartTime) {
        kind = Kind::Time;
        keyOf = [](const task& t) { return Key{timeText(t.startHour, t.startMin), 0}; };
    } else if (id == CI::EndTime) {
        kind = Kind::Time;
        keyOf = [](const task& t) { return Key{timeText(t.endHour, t.endMin), 0}; };
    } else if (id == CI::ClientCell) {
        keyOf = [&](const task& t) { return text(t.client); };
    } else if (id == CI::TeamMemberCell) {
        keyOf = [&](const task& t) { return text(t.teamMember); };
    } else {
        return;
    }

    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(tasks.size()));
    for (const task& t : std::as_const(tasks)) {
        keys.push_back(keyOf(t));
    }
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);

    auto compare = [&](qsizetype a, qsizetype b) {
        const Key& ka = keys[static_cast<size_t>(a)];
        const Key& kb = keys[static_cast<size_t>(b)];
        if (kind == Kind::Integer) {
            return ka.number < kb.number ? -1 : (ka.number > kb.number ? 1 : 0);
        }
        return compareByCodePoint(ka.text, kb.text);
    };
    if (sortDescriptor.ascending) {
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return compare(a, b) < 0; });
    } else {
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return compare(a, b) > 0; });
    }

    QList<task> sorted;
    sorted.reserve(tasks.size());
    for (qsizetype i : order) {
        sorted.append(tasks[i]);
    }
    tasks = std::move(sorted);
}

} // namespace quenzo
