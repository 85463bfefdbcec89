#pragma once

#include <QtGlobal>

namespace quenzo {

// Which of the later fields a record carries, known from its number of fields alone. Fields 0
// to 11 mean the same in every layout; fields a layout does not use are ignored.
struct TaskFileLayout {
    bool key = false;    // field 12; without it a new key is made
    bool hidden = false; // field 13; without it not hidden
    bool times = false;  // fields 14 to 17; without them (or where missing) the default times
    bool people = false; // fields 18 and 19, client and team member; without them both empty

    // 20: current; 15 to 19: the 18-field layout; 14; 13; 12 or more than 20: the 12-field
    // layout. Fewer than 12 fields have no layout and must not come here.
    static TaskFileLayout forFieldCount(qsizetype n);
};

} // namespace quenzo
