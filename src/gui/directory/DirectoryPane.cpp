/*
 * Takes a directory window from opening its store, through editing, to the save on closing. The
 * order matters: openStore publishes the view context, and attachControls builds the table model
 * only if that context is already there. Rows are then added and removed through the model. Text
 * in an open cell editor is not yet in the context, so it is committed before rows are added or
 * removed and before a save. When the entity's rows are destroyed elsewhere, the editor is
 * discarded and the rows are dropped instead.
 */
#include "directory/DirectoryPane.h"

#include "directory/DirectoryCellDelegate.h"
#include "directory/DirectoryTableModel.h"
#include "model/UIUtil.h"
#include "platform/directory/SqliteObjectContainer.h"
#include "services/NotificationCenter.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <algorithm>

namespace quenzo {

DirectoryPane::DirectoryPane(DirectoryEntity entity, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_entity(entity) {
    // Each entity has its own notification, so a clients pane keeps its rows when team members are
    // destroyed.
    NotificationCenter::defaultCenter().addObserver(entity == DirectoryEntity::Clients
                                                        ? Notification::destroyedClients
                                                        : Notification::destroyedTeamMembers,
                                                    this, [this] { dropDestroyedRows(); });
}

DirectoryPane::~DirectoryPane() {
    // A pane destroyed without being closed (its owner went first) still keeps what was typed.
    if (m_discarded || !m_managedObjectContext) {
        return;
    }
    if (m_delegate) {
        // The pane's own handlers went with the derived part of this object.
        if (m_arrayController) {
            disconnect(m_arrayController, nullptr, this, nullptr);
        }
        m_delegate->commitOpenEditor();
    }
    // A failure has been printed by the context; there is no window left to tell.
    m_managedObjectContext->save();
}

ObjectContainer& DirectoryPane::persistentContainer() {
    if (!m_persistentContainer) {
        m_persistentContainer = std::make_unique<SqliteObjectContainer>(QStringLiteral("Model"));
    }
    return *m_persistentContainer;
}

void DirectoryPane::setManagedObjectContext(ObjectContext* context) {
    if (m_managedObjectContext == context) {
        return;
    }
    m_managedObjectContext = context;
    emit managedObjectContextChanged();
}

void DirectoryPane::openStore() {
    ObjectContainer& container = persistentContainer();
    const StoreLoadResult result = container.loadPersistentStores();
    m_openError = result.error;
    // Kept apart from the error itself: showEvent clears this flag, so showing the pane again does
    // not repeat the alert.
    m_openErrorPending = result.error.has_value();
    // The context is published after a failed load too, which lets the controls be attached as
    // usual.
    setManagedObjectContext(&container.viewContext());
}

void DirectoryPane::attachControls(QTableView* table, QAbstractButton* remove) {
    m_table = table;
    m_removeButton = remove;
    // Without a context the model stays null, and addRow and removeSelectedRows then return at
    // once.
    if (m_managedObjectContext) {
        m_arrayController = new DirectoryTableModel(*m_managedObjectContext, m_entity, this);
        m_arrayController->setObjectName(entityName(m_entity) + QStringLiteral("Array"));
    }
    m_delegate = new DirectoryCellDelegate(this);
    table->setItemDelegate(m_delegate);
    table->setModel(m_arrayController);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // setModel gives the table a new selection model, so this connection can only be made after
    // it.
    if (table->selectionModel()) {
        connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &DirectoryPane::updateRemoveButton);
    }
    updateRemoveButton();
}

void DirectoryPane::addRow() {
    if (!m_arrayController) {
        return;
    }
    // The text typed so far goes into its own row before the table changes and the editor moves to
    // the new row.
    m_delegate->commitOpenEditor();
    const QModelIndex index =
        m_arrayController->index(m_arrayController->appendRow(), DirectoryTableModel::NameColumn);
    m_table->setCurrentIndex(index);
    m_table->scrollTo(index);
    m_table->setFocus();
    m_table->edit(index);
}

void DirectoryPane::removeSelectedRows() {
    if (!m_arrayController || !m_table->selectionModel()) {
        return;
    }
    // Committed while the row numbers still hold; afterwards the edited row may have moved or
    // gone.
    m_delegate->commitOpenEditor();
    std::vector<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // Sorting through reverse iterators puts the highest row first, so a removal does not shift
    // the rows still to come. With rows 1 and 3 of five selected, 3 goes first, then 1. The other
    // way round, old row 3 would have become row 2, and removing row 3 would take old row 4.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
        m_arrayController->removeRows(row, 1);
    }
    updateRemoveButton();
}

void DirectoryPane::dropDestroyedRows() {
    if (m_delegate) {
        // Discarded, not committed, because the text belongs to a row that no longer exists. This
        // comes before the rows are dropped, while the editor's index is still valid.
        m_delegate->discardOpenEditor();
    }
    if (m_arrayController) {
        // Going through the model lets the table see the reset. The context is addressed directly
        // only when no model was made.
        m_arrayController->dropRows();
    } else if (m_managedObjectContext) {
        m_managedObjectContext->dropRows(m_entity);
    }
    // A model reset clears the selection without a selectionChanged signal, so the button has to
    // be updated by hand.
    updateRemoveButton();
}

void DirectoryPane::closePane() {
    close();
}

void DirectoryPane::updateRemoveButton() {
    // The destroyed-rows notification can lead here before attachControls has run, when both
    // controls are still null.
    if (m_removeButton) {
        m_removeButton->setEnabled(m_table && m_table->selectionModel() &&
                                   m_table->selectionModel()->hasSelection());
    }
}

QString DirectoryPane::rowsLabel() const {
    return m_entity == DirectoryEntity::Clients ? tr("clients") : tr("team members");
}

void DirectoryPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setMinimumSize(518, 431);
    if (m_openErrorPending) {
        m_openErrorPending = false;
        // After the window is up, so the alert has a window to belong to.
        QTimer::singleShot(0, this, &DirectoryPane::reportOpenFailure);
    }
}

void DirectoryPane::reportOpenFailure() {
    if (!m_openError) {
        return;
    }
    uiUtil().dialogOK(tr("The %1 could not be loaded: %2.\nChanges made in this window cannot "
                         "be saved.")
                          .arg(rowsLabel(), m_openError->localizedDescription));
}

bool DirectoryPane::saveBeforeClosing() {
    if (!m_managedObjectContext) {
        return true;
    }
    const std::optional<StoreError> error = m_managedObjectContext->save();
    if (!error) {
        return true;
    }
    const bool discard = uiUtil().dialogYesNo(
        tr("The %1 could not be saved.").arg(rowsLabel()),
        tr("%1.\n\nClose this window and discard your changes? Choose No to keep the window "
           "open and try again.")
            .arg(error->localizedDescription));
    // Remembered for the destructor, which would otherwise save the very changes the user gave up.
    // After a No it stays false, so the next attempt to close saves again.
    m_discarded = discard;
    return discard;
}

void DirectoryPane::closeEvent(QCloseEvent* event) {
    if (m_delegate) {
        m_delegate->commitOpenEditor();
    }
    if (!saveBeforeClosing()) {
        // Ignoring the event keeps the window open with its changes still in the context; a pane
        // set to delete itself on close is not deleted either.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace quenzo
