#pragma once

#include "model/task.h"

#include <QList>
#include <QString>

namespace quenzo {

// The search's match rule: a task matches when its name, description, client, team member or key
// contains the term, compared after the full Unicode lower-case mapping (the same in every
// locale) and with canonically equivalent sequences taken as equal. Nothing else is folded.
class TaskSearch {
public:
    explicit TaskSearch(const QString& term);

    bool matches(const task& t) const;
    bool fieldMatches(const QString& field) const;

    // The tasks of `tasks` that match, in their order.
    QList<task> hits(const QList<task>& tasks) const;

private:
    QString term_;
    bool termIsAscii_ = true;
};

// While a search is active, makes tskMgr's `tasks` the hits of its term among `backupTasks`.
void reinitForSearching();

} // namespace quenzo
