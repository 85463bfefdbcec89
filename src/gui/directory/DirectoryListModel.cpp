/*
 * Copies the names of one entity out of a context during construction and serves them as a list
 * from then on. Later changes in the context do not show here.
 */
#include "directory/DirectoryListModel.h"

#include "platform/directory/SqliteObjectContainer.h"

namespace quenzo {

DirectoryListModel::DirectoryListModel(DirectoryEntity entity, QObject* parent)
    : QAbstractListModel(parent)
    , m_entity(entity)
    , m_container(std::make_unique<SqliteObjectContainer>(QStringLiteral("Model"))) {
    // The store is loaded before its context is read. An error is kept for loadError() and does
    // not stop construction.
    m_loadError = m_container->loadPersistentStores().error;
    read(m_container->viewContext());
}

// The context is needed only during this call; no reference to it is kept.
DirectoryListModel::DirectoryListModel(const ObjectContext& context, DirectoryEntity entity,
                                       QObject* parent)
    : QAbstractListModel(parent)
    , m_entity(entity) {
    read(context);
}

DirectoryListModel::~DirectoryListModel() = default;

void DirectoryListModel::read(const ObjectContext& context) {
    const int n = context.count(m_entity);
    m_names.reserve(n);
    for (int row = 0; row < n; ++row) {
        // An absent name becomes an empty entry instead of being skipped, so a row here has the
        // same number as in the context.
        m_names << context.record(m_entity, row).name.value_or(QString());
    }
}

int DirectoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant DirectoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_names.size() ||
        (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    return m_names.at(index.row());
}

Qt::ItemFlags DirectoryListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace quenzo
