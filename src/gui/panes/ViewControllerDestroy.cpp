/*
 * Turns the ticked boxes into a DestroyChoice and runs DestroySequence with it on a store context
 * set up as the pane is made. Two flags gate a run: m_running, held from the OK press until the
 * sequence finishes or declines, and m_cloudBusy, set from outside. A change to either has to be
 * followed by updateControls, so that the widgets agree with what OKErase accepts.
 */
#include "panes/ViewControllerDestroy.h"

#include "platform/directory/SqliteObjectContainer.h"
#include "ui_ViewControllerDestroy.h"

#include <QPointer>

namespace quenzo {

ViewControllerDestroy::ViewControllerDestroy(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , ui(std::make_unique<Ui::ViewControllerDestroy>()) {
    ui->setupUi(this);
    deleteTasks = ui->deleteTasks;
    deleteNotes = ui->deleteNotes;
    deleteWhiteboard = ui->deleteWhiteboard;
    deleteClients = ui->deleteClients;
    deleteTeamMembers = ui->deleteTeamMembers;
    deleteSettings = ui->deleteSettings;
    deleteAll = ui->deleteAll;
    deleteICloud = ui->deleteICloud;
    okButton = ui->OKErase;
    // The clicked signal comes from the user's action, not from setChecked, so ticking boxes in
    // code does not set off pressAll.
    connect(deleteAll, &QCheckBox::clicked, this, &ViewControllerDestroy::pressAll);
    connect(okButton, &QPushButton::clicked, this, &ViewControllerDestroy::OKErase);
    viewDidLoad();
}

// Defined here, where the types held by the unique_ptr members are complete, as deleting them
// requires.
ViewControllerDestroy::~ViewControllerDestroy() = default;

ObjectContainer& ViewControllerDestroy::persistentContainer() {
    if (!m_persistentContainer) {
        m_persistentContainer = std::make_unique<SqliteObjectContainer>(QStringLiteral("Model"));
    }
    return *m_persistentContainer;
}

void ViewControllerDestroy::viewDidLoad() {
    // A store that cannot be opened is only printed; the batch deletes then report it.
    ObjectContainer& container = persistentContainer();
    container.loadPersistentStores();
    // Set whatever came of the loading, because OKErase dereferences the pointer without a check.
    m_managedObjectContext = &container.viewContext();
}

QList<QCheckBox*> ViewControllerDestroy::itemBoxes() const {
    return {deleteTasks,       deleteNotes,    deleteWhiteboard, deleteClients,
            deleteTeamMembers, deleteSettings, deleteICloud};
}

void ViewControllerDestroy::pressAll() {
    const bool on = deleteAll->isChecked();
    for (QCheckBox* box : itemBoxes()) {
        box->setChecked(on);
    }
}

void ViewControllerDestroy::OKErase() {
    // The slot is public and can be called without the button, so the button's own condition is
    // tested again.
    if (m_running || m_cloudBusy) {
        return;
    }
    // The values go in by position, so their order has to match the fields of DestroyChoice.
    flags = DestroyChoice{deleteTasks->isChecked(),       deleteNotes->isChecked(),
                          deleteWhiteboard->isChecked(),  deleteClients->isChecked(),
                          deleteTeamMembers->isChecked(), deleteSettings->isChecked(),
                          deleteICloud->isChecked()};

    m_running = true;
    updateControls();
    if (onRunning) {
        onRunning(true);
    }
    // The outcome can arrive after the pane is deleted. The QPointer is null by then, and
    // onRunning is captured as a copy, so the listener is still told without touching the pane.
    auto finished = [pane = QPointer(this), onRunning = onRunning] {
        if (pane) {
            for (QCheckBox* box : pane->itemBoxes()) {
                box->setChecked(false);
            }
            pane->m_running = false;
            pane->updateControls();
        }
        if (onRunning) {
            onRunning(false);
        }
    };
    const bool asked = DestroySequence::run(flags, *m_managedObjectContext, std::move(finished));
    // On false, the running state set before the call is taken back here, and the listener gets a
    // false to match its earlier true.
    if (!asked) {
        m_running = false;
        updateControls();
        if (onRunning) {
            onRunning(false);
        }
        close();
    }
}

void ViewControllerDestroy::setCloudBusy(bool busy) {
    m_cloudBusy = busy;
    updateControls();
}

void ViewControllerDestroy::updateControls() {
    for (QCheckBox* box : itemBoxes()) {
        box->setEnabled(!m_running);
    }
    deleteAll->setEnabled(!m_running);
    okButton->setEnabled(!m_running && !m_cloudBusy);
}

} // namespace quenzo
