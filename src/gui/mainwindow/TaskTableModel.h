#pragma once

#include "model/TaskManager.h"
#include "model/task.h"

#include <QAbstractTableModel>
#include <QList>
#include <QLocale>

namespace quenzo {

// The main table's rows: the view list of tskMgr as it stood at the last reload, served on
// demand. The view list is rebuilt once per reload, not on every row count.
class TaskTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The eleven columns, by position.
    enum Column {
        DateColumn,
        StartTimeColumn,
        EndTimeColumn,
        NameColumn,
        ClientColumn,
        TeamMemberColumn,
        DescColumn,
        StatusColumn,
        PriorityColumn,
        DueColumn,
        KeyColumn,
        ColumnCount
    };

    explicit TaskTableModel(QObject* parent = nullptr);

    // Rebuilds tskMgr's view list for the view (0 to 9) and shows it.
    void reload(qint64 view);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // A header click: hands the request on; column -1 (no sort indicator) asks for nothing.
    void sort(int column, Qt::SortOrder order) override;

    // The column's sort key, one of TaskManager::CellIdentifiers; empty for another position.
    static QString sortKey(int column);
    // The text a cell of task t shows in the column; empty for a position beyond the last.
    QString cellText(const task& t, int column) const;

    // The locale the dates are shown in.
    const QLocale& locale() const { return locale_; }

    const task& taskAt(int row) const { return rows_.at(row); }
    // The first row showing the task with the key, -1 when none; `hint` is tried first.
    int rowOfKey(const QString& key, int hint = -1) const;

signals:
    void sortRequested(int column, Qt::SortOrder order);

private:
    // A copy of the view list as the last reload left it (a shared one: no task is copied).
    decltype(TaskManager::tasksInView) rows_;
    QLocale locale_;
};

} // namespace quenzo
