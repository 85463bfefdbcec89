#pragma once

#include "services/ObjectStore.h"

#include <QAbstractListModel>
#include <QStringList>
#include <memory>

namespace quenzo {

// The names of one entity's rows, read once, for choosing a client or team member in a list.
// Read-only: text typed into a list that shows it never reaches the store.
class DirectoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Opens a container of its own over the store "Model". A store that cannot be opened gives an
    // empty list (and the store's diagnostic lines).
    explicit DirectoryListModel(DirectoryEntity entity, QObject* parent = nullptr);
    // Reads the rows a context holds now.
    DirectoryListModel(const ObjectContext& context, DirectoryEntity entity,
                       QObject* parent = nullptr);
    ~DirectoryListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    DirectoryEntity entity() const { return m_entity; }
    const QStringList& names() const { return m_names; }
    // Why the model's own container could not open the store; none otherwise.
    const std::optional<StoreError>& loadError() const { return m_loadError; }

private:
    void read(const ObjectContext& context);

    DirectoryEntity m_entity;
    std::unique_ptr<ObjectContainer> m_container;
    std::optional<StoreError> m_loadError;
    QStringList m_names;
};

} // namespace quenzo
