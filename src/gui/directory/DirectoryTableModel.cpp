/*
 * Shows one entity's rows as a table without a copy of its own: counts and values are read from
 * the context on each request, and edits go straight into it. The context is held by reference and
 * has to outlive its use here. Rows should be added and removed through this model while a view
 * shows it, since its begin and end calls keep the view in step. Nothing is saved here.
 */
#include "directory/DirectoryTableModel.h"

namespace quenzo {

DirectoryTableModel::DirectoryTableModel(ObjectContext& context, DirectoryEntity entity,
                                         QObject* parent)
    : QAbstractTableModel(parent)
    , m_context(context)
    , m_entity(entity) {}

int DirectoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_context.count(m_entity);
}

int DirectoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant DirectoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    const DirectoryRecord r = m_context.record(m_entity, index.row());
    const std::optional<QString>& value = index.column() == NameColumn ? r.name : r.phoneNo;
    return value.value_or(QString());
}

QVariant DirectoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return section == NameColumn ? tr("Name") : tr("Phone Number");
}

Qt::ItemFlags DirectoryTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool DirectoryTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) {
        return false;
    }
    const DirectoryRecord r = m_context.record(m_entity, index.row());
    const std::optional<QString>& current = index.column() == NameColumn ? r.name : r.phoneNo;
    const QString text = value.toString();
    // An editor opened and left as it was is no edit, so an untyped value stays absent.
    if (text == current.value_or(QString())) {
        // Reports success without a write or a dataChanged signal. An absent number left empty
        // compares equal and stays absent, while clearing "555" differs and is stored as an empty
        // string.
        return true;
    }
    if (index.column() == NameColumn) {
        m_context.setName(m_entity, index.row(), text);
    } else {
        m_context.setPhoneNo(m_entity, index.row(), text);
    }
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

bool DirectoryTableModel::removeRows(int row, int count, const QModelIndex& parent) {
    // A range that does not fit is refused as a whole. With five rows, row 3 and count 2 pass, as
    // 3 + 2 is 5; count 3 is refused.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount()) {
        return false;
    }
    // Qt expects the last row inclusive: row 2 and count 3 announce 2 to 4. The loop then removes
    // 4, 3 and 2, because each removal moves the rows after it up.
    beginRemoveRows(parent, row, row + count - 1);
    for (int i = row + count - 1; i >= row; --i) {
        m_context.remove(m_entity, i);
    }
    endRemoveRows();
    return true;
}

int DirectoryTableModel::appendRow() {
    // The count before the insertion is the new row's number: three rows are 0 to 2, so the new
    // one is 3. This relies on the context adding it at the end.
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_context.insert(m_entity);
    endInsertRows();
    return row;
}

void DirectoryTableModel::dropRows() {
    // A reset makes views give up their indexes and selection at once, whatever the number of rows
    // dropped.
    beginResetModel();
    m_context.dropRows(m_entity);
    endResetModel();
}

} // namespace quenzo
