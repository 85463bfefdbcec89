#pragma once

#include "services/ObjectStore.h"

#include <QAbstractTableModel>

namespace quenzo {

// The rows of one entity of a view context as a table of name and phone number, edited in place.
// An absent value shows as an empty cell and stays absent until the user types into it.
class DirectoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, PhoneNoColumn = 1 };

    DirectoryTableModel(ObjectContext& context, DirectoryEntity entity, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // Adds a row with both values absent; returns its row.
    int appendRow();
    // Forgets the rows the context holds of the entity, with their unsaved changes.
    void dropRows();

private:
    ObjectContext& m_context;
    DirectoryEntity m_entity;
};

} // namespace quenzo
