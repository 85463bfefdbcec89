#pragma once

#include "model/TaskColor.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <type_traits>

namespace quenzo {

// The default times of tskMgr at this moment; a task built without times takes them.
qint64 currentDefaultStartHour();
qint64 currentDefaultStartMin();
qint64 currentDefaultEndHour();
qint64 currentDefaultEndMin();

// One task: a plain value copied in and out of the task manager's lists. Build it with designated
// initialisers; an omitted field takes its default, the times those of tskMgr at construction.
struct task {
    QString key = QStringLiteral("NoKey");
    QDateTime date = QDateTime::currentDateTime();
    QString name = QStringLiteral("Unnamed");
    QString desc = QStringLiteral("UnDescribed");
    QString client = QStringLiteral("UnAssigned");
    QString teamMember = QStringLiteral("UnAssigned");
    TaskColor color = {};
    QDateTime due = QDateTime::currentDateTime();
    qint64 status = 0;
    qint64 priority = 0;
    QString statusName = QStringLiteral("NoStatus");
    QString priorityName = QStringLiteral("NoPriority");
    bool hidden = false;
    qint64 startHour = currentDefaultStartHour();
    qint64 startMin = currentDefaultStartMin();
    qint64 endHour = currentDefaultEndHour();
    qint64 endMin = currentDefaultEndMin();
};

static_assert(QTypeInfo<QString>::isRelocatable && QTypeInfo<QDateTime>::isRelocatable &&
                  std::is_trivially_copyable_v<TaskColor>,
              "a task is moved as a block of bytes");

} // namespace quenzo

// Every member can be moved as a block of bytes, so lists of tasks grow, shrink and reorder with
// memmove instead of a member-by-member move.
Q_DECLARE_TYPEINFO(quenzo::task, Q_RELOCATABLE_TYPE);
