#pragma once

#include "QtPrinters.h"
#include "model/TaskManager.h"

#include <QList>
#include <QStringList>

namespace quenzo::test {

// Adds a task built with designated initialisers, every field passed as it stands.
inline QString add(TaskManager& mgr, const task& t) {
    return mgr.addTask(t.key, t.date, t.name, t.desc, t.color, t.due, t.status, t.priority,
                       t.statusName, t.priorityName, t.hidden, t.startHour, t.startMin, t.endHour,
                       t.endMin, t.client, t.teamMember);
}

// The names of the tasks of a list (or view), in order.
template <typename List> QStringList namesOf(const List& list) {
    QStringList names;
    for (const task& t : list) {
        names.append(t.name);
    }
    return names;
}

template <typename List> QStringList keysOf(const List& list) {
    QStringList keys;
    for (const task& t : list) {
        keys.append(t.key);
    }
    return keys;
}

// A local point in time.
inline QDateTime at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0,
                    int msec = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec));
}

} // namespace quenzo::test
