/*
 * Brings pulled records into the task list by looking up each record's key in an index built once
 * up front. The manager's selection serves as the cursor: it is pointed at the matching task
 * before the edit and hide calls, which act on the selected task. Unreadable records are counted
 * and passed over, and the totals go to the diagnostics at the end.
 */
#include "cloud/CloudMerge.h"

#include "cloud/CloudTaskRecord.h"
#include "model/TaskManager.h"
#include "services/Diagnostics.h"

#include <QHash>

namespace quenzo::cloud {

MergeCounts mergeTaskRecords(TaskManager& manager, const QList<CloudRecord>& records) {
    const QList<task>& list = std::as_const(manager).fullList();
    // The key is remembered, not the index, because the loop below overwrites the selection for
    // every readable record. An index out of range counts as no selection.
    std::optional<QString> selectedKey;
    if (manager.selected >= 0 && manager.selected < list.size()) {
        selectedKey = list.at(manager.selected).key;
    }
    // The index of the last task with each key: what setSelected would find, without walking
    // the list for every record.
    QHash<QString, qsizetype> indexOfKey;
    indexOfKey.reserve(list.size() + records.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Inserting an existing key replaces its index, so the last one wins: keys A, B, A leave A
        // at 2 and B at 1.
        indexOfKey.insert(list.at(i).key, i);
    }

    MergeCounts counts;
    QString firstSkip;
    for (const CloudRecord& record : records) {
        QString reason;
        const std::optional<task> values = readTaskRecord(record, manager.inDarkMode(), &reason);
        if (!values) {
            // The count is tested before it is raised, so only the first skipped record's reason
            // is kept for the summary.
            if (counts.skipped++ == 0) {
                firstSkip =
                    QStringLiteral("record %1: %2").arg(record.recordID().recordName, reason);
            }
            continue;
        }
        const task& v = *values;
        const qsizetype idx = indexOfKey.value(v.key, -1);
        manager.selected = idx;
        if (idx < 0) {
            manager.addTask(v.key, v.date, v.name, v.desc, v.color, v.due, v.status, v.priority,
                            v.statusName, v.priorityName, v.hidden, v.startHour, v.startMin,
                            v.endHour, v.endMin, v.client, v.teamMember);
            // Makes a later record with the same key update this task instead of adding a second
            // one. It relies on addTask appending to the end of the full list.
            indexOfKey.insert(v.key, std::as_const(manager).fullList().size() - 1);
            ++counts.added;
        } else {
            manager.editSelectedTask(v.date, v.name, v.desc, v.color, v.due, v.status, v.priority,
                                     v.statusName, v.priorityName, v.startHour, v.startMin,
                                     v.endHour, v.endMin, v.client, v.teamMember);
            // The edit call takes no hidden value, so visibility is set on its own, while the task
            // is still selected.
            if (v.hidden) {
                manager.hideSelected();
            } else {
                manager.unhideSelected();
            }
            ++counts.updated;
        }
    }
    // An open edit dialog or delete question acts on the selection: give it back its task.
    manager.selected = selectedKey ? indexOfKey.value(*selectedKey, -1) : -1;

    diag(QStringLiteral("Cloud Pull Merge: records %1 added %2 updated %3 skipped %4")
             .arg(records.size())
             .arg(counts.added)
             .arg(counts.updated)
             .arg(counts.skipped));
    if (counts.skipped > 0) {
        diag(QStringLiteral("Cloud Pull Skipped: %1 (first: %2)")
                 .arg(counts.skipped)
                 .arg(firstSkip));
    }
    return counts;
}

} // namespace quenzo::cloud
