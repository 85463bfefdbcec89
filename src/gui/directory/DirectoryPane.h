#pragma once

#include "services/ObjectStore.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QAbstractButton;
class QTableView;

namespace quenzo {

class DirectoryCellDelegate;
class DirectoryTableModel;

// What the clients and team members panes share: the pane's own container of the store "Model",
// its published view context, the table of one entity edited in place, and the save when the
// window closes. Nothing is saved or discarded before that.
class DirectoryPane : public QWidget {
    Q_OBJECT
public:
    ~DirectoryPane() override;

    // The view context once the store has been asked to open; never replaced afterwards.
    ObjectContext* managedObjectContext() const { return m_managedObjectContext; }

signals:
    void managedObjectContextChanged();

protected:
    DirectoryPane(DirectoryEntity entity, QWidget* parent);

    // Made on first use, kept for the pane's life.
    ObjectContainer& persistentContainer();
    void setManagedObjectContext(ObjectContext* context);

    // Opens the store (diagnostic lines) and publishes its view context. A store that cannot be
    // opened leaves an empty table; the user is told when the pane is first shown.
    void openStore();
    // Lets the table edit the context's rows; the remove button follows the selection.
    void attachControls(QTableView* table, QAbstractButton* remove);

    DirectoryTableModel* arrayController() const { return m_arrayController; }
    DirectoryCellDelegate* cellDelegate() const { return m_delegate; }

    void addRow();
    void removeSelectedRows();
    void closePane();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // Shows the one open pane of a kind, or a new one, and brings it to the front.
    template <class Pane> static Pane* showOnce(QPointer<Pane>& open, QWidget* parent) {
        if (!open) {
            open = new Pane(parent);
            open->setAttribute(Qt::WA_DeleteOnClose);
        }
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }

private:
    // Saves the context; on failure asks whether to close anyway. True when the pane may close.
    bool saveBeforeClosing();
    void reportOpenFailure();
    // The entity's rows were destroyed in the store: nothing held here may write them back.
    void dropDestroyedRows();
    void updateRemoveButton();
    QString rowsLabel() const;

    DirectoryEntity m_entity;
    std::unique_ptr<ObjectContainer> m_persistentContainer;
    ObjectContext* m_managedObjectContext = nullptr;
    std::optional<StoreError> m_openError;
    bool m_openErrorPending = false;
    bool m_discarded = false;

    QTableView* m_table = nullptr;
    QAbstractButton* m_removeButton = nullptr;
    DirectoryTableModel* m_arrayController = nullptr;
    DirectoryCellDelegate* m_delegate = nullptr;
};

} // namespace quenzo
