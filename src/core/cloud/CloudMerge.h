#pragma once

#include "services/CloudDatabase.h"

namespace quenzo {
class TaskManager;
}

namespace quenzo::cloud {

struct MergeCounts {
    qsizetype added = 0;
    qsizetype updated = 0;
    qsizetype skipped = 0;
};

// Merges pulled task records into the manager's full list, in the records' order: a record
// whose key a task has overwrites that task (the last one with the key) through
// editSelectedTask and hideSelected/unhideSelected, any other becomes a new task through
// addTask. Records that cannot be read are skipped. The task selected before is selected again
// afterwards. Main thread only; posts nothing.
MergeCounts mergeTaskRecords(TaskManager& manager, const QList<CloudRecord>& records);

} // namespace quenzo::cloud
