/*
 * Serves a snapshot of the task manager's view list to a Qt table view as cell texts, colours and
 * headings. reload takes the snapshot inside a model reset, and data and rowOfKey then read that
 * copy alone. Sorting is not done here: sort passes a valid column on as a signal, and sortKey
 * translates the column into the manager's key for the receiver.
 */
#include "mainwindow/TaskTableModel.h"

#include "model/TaskManager.h"
#include "model/UIUtil.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

namespace quenzo {

namespace {

QString timeText(qint64 hour, qint64 minute) {
    // Pads each number to two digits: 9 and 5 give "09:05".
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(hour),
                             static_cast<long long>(minute));
}

QColor qColor(const TaskColor& c) {
    return QColor::fromRgbF(c.red, c.green, c.blue, c.alpha);
}

// Black or white, whichever reads better on the colour as it shows over the table's base.
QColor readableTextColor(const TaskColor& c) {
    const QColor base = QGuiApplication::palette().color(QPalette::Base);
    const double a = std::clamp(c.alpha, 0.0, 1.0);
    // Mixes one component with the base by the colour's alpha. Black with alpha 0.2 over a white
    // base gives 0.8 for each component, so the luminance is 0.8 and the text black.
    auto over = [a](double component, double under) {
        return a * std::clamp(component, 0.0, 1.0) + (1.0 - a) * under;
    };
    // The weights add up to 1, so the luminance stays between 0 and 1; exactly 0.5 gives white
    // text.
    const double luminance = 0.2126 * over(c.red, base.redF()) +
                             0.7152 * over(c.green, base.greenF()) +
                             0.0722 * over(c.blue, base.blueF());
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

TaskTableModel::TaskTableModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void TaskTableModel::reload(qint64 view) {
    // The rows change between the two reset calls, so that attached views drop what they know of
    // the old rows. The reset also clears the view's selection without a selection signal; a
    // caller that wants to keep the highlight has to find its row again.
    beginResetModel();
    tskMgr().setFilter(view);
    // Another caller of setFilter cannot change the rows behind the view's back.
    rows_ = tskMgr().tasksInView;
    endResetModel();
}

int TaskTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a table have no rows below them.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TaskTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString TaskTableModel::sortKey(int column) {
    using CI = TaskManager::CellIdentifiers;
    switch (column) {
    case DateColumn:
        return CI::DateCell;
    case StartTimeColumn:
        return CI::StartTime;
    case EndTimeColumn:
        return CI::EndTime;
    case NameColumn:
        return CI::NameCell;
    case ClientColumn:
        return CI::ClientCell;
    case TeamMemberColumn:
        return CI::TeamMemberCell;
    case DescColumn:
        return CI::DescCell;
    case StatusColumn:
        return CI::StatusCell;
    case PriorityColumn:
        return CI::PriorityCell;
    case DueColumn:
        return CI::DueCell;
    case KeyColumn:
        return CI::KeyCell;
    default:
        return {};
    }
}

QString TaskTableModel::cellText(const task& t, int column) const {
    switch (column) {
    case DateColumn:
        // The day is taken after the conversion to local time, as one instant can fall on two
        // days: 23:30 UTC is already the next day at UTC+1.
        return locale_.toString(t.date.toLocalTime().date(), QLocale::ShortFormat);
    case StartTimeColumn:
        return timeText(t.startHour, t.startMin);
    case EndTimeColumn:
        return timeText(t.endHour, t.endMin);
    case NameColumn:
        return t.name;
    case ClientColumn:
        return t.client;
    case TeamMemberColumn:
        return t.teamMember;
    case DescColumn:
        return UIUtil::truncUntilNL(t.desc);
    case StatusColumn:
        return t.statusName;
    case PriorityColumn:
        return t.priorityName;
    case DueColumn:
        return locale_.toString(t.due.toLocalTime().date(), QLocale::ShortFormat);
    case KeyColumn:
        return t.key;
    default:
        return {};
    }
}

QVariant TaskTableModel::data(const QModelIndex& index, int role) const {
    // A row beyond the snapshot gives no value instead of an access out of range; cellText does
    // the same for the column.
    if (!index.isValid() || index.row() >= rows_.size()) {
        return {};
    }
    const task& t = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return cellText(t, index.column());
    case Qt::BackgroundRole:
        // A task without a colour leaves both colour roles unset, so the view falls back on its
        // own palette.
        if (t.color.empty) {
            return {};
        }
        return qColor(t.color);
    case Qt::ForegroundRole:
        if (t.color.empty) {
            return {};
        }
        return readableTextColor(t.color);
    default:
        return {};
    }
}

QVariant TaskTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        return {};
    }
    if (role == Qt::InitialSortOrderRole) {
        // The header takes this as the direction of the first click on a heading.
        return static_cast<int>(Qt::AscendingOrder);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case DateColumn:
        return tr("Date");
    case StartTimeColumn:
        return tr("Start");
    case EndTimeColumn:
        return tr("End");
    case NameColumn:
        return tr("Name");
    case ClientColumn:
        return tr("Client");
    case TeamMemberColumn:
        return tr("Team Member");
    case DescColumn:
        return tr("Description");
    case StatusColumn:
        return tr("Status");
    case PriorityColumn:
        return tr("Priority");
    case DueColumn:
        return tr("Due");
    case KeyColumn:
        return tr("Key");
    default:
        return {};
    }
}

void TaskTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    // The rows stay as they are until the receiver has sorted the manager's list and called
    // reload.
    emit sortRequested(column, order);
}

int TaskTableModel::rowOfKey(const QString& key, int hint) const {
    // The hint is typically the row where the key stood before, which spares the scan when nothing
    // moved. If two rows share the key, a matching hint wins over an earlier row.
    if (hint >= 0 && hint < rows_.size() && rows_.at(hint).key == key) {
        return hint;
    }
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i).key == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace quenzo
