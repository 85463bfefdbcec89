#include "mainwindow/TaskSearch.h"

#include "model/TaskManager.h"

namespace quenzo {

namespace {

bool isAscii(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

QString folded(const QString& text) {
    return text.toLower().normalized(QString::NormalizationForm_C);
}

} // namespace

TaskSearch::TaskSearch(const QString& term)
    : term_(folded(term))
    , termIsAscii_(isAscii(term_)) {}

bool TaskSearch::fieldMatches(const QString& field) const {
    // Most texts are ASCII: there the lower-case mapping is the ASCII one and needs no copy. A
    // non-ASCII field may still lower-case into ASCII (the Kelvin sign becomes "k"), so it takes
    // the full path.
    if (termIsAscii_ && isAscii(field)) {
        return QStringView(field).contains(QStringView(term_), Qt::CaseInsensitive);
    }
    return folded(field).contains(term_);
}

bool TaskSearch::matches(const task& t) const {
    return fieldMatches(t.name) || fieldMatches(t.desc) || fieldMatches(t.client) ||
           fieldMatches(t.teamMember) || fieldMatches(t.key);
}

QList<task> TaskSearch::hits(const QList<task>& tasks) const {
    QList<task> result;
    for (const task& t : tasks) {
        if (matches(t)) {
            result.append(t);
        }
    }
    return result;
}

void reinitForSearching() {
    TaskManager& manager = tskMgr();
    if (!manager.isSearching()) {
        return;
    }
    manager.tasks = TaskSearch(manager.searchTerm).hits(manager.backupTasks);
}

} // namespace quenzo
