/*
 * Connects the team members form to the row and store handling inherited from DirectoryPane. The
 * constructor builds the form, opens the store and attaches the table and remove button, in that
 * order; the slots then pass clicks on to inherited calls.
 */
#include "directory/ViewControllerTeamMgmt.h"

#include "ui_ViewControllerTeamMgmt.h"

namespace quenzo {

ViewControllerTeamMgmt::ViewControllerTeamMgmt(QWidget* parent)
    : DirectoryPane(DirectoryEntity::TeamMembers, parent)
    , ui(std::make_unique<Ui::ViewControllerTeamMgmt>()) {
    ui->setupUi(this);
    openStore();
    attachControls(ui->teamTable, ui->RemoveTeamMember);
    teamTable = ui->teamTable;

    connect(ui->AddTeamMember, &QAbstractButton::clicked, this,
            &ViewControllerTeamMgmt::AddTeamMember);
    connect(ui->RemoveTeamMember, &QAbstractButton::clicked, this,
            &ViewControllerTeamMgmt::RemoveTeamMember);
    connect(ui->OkPressed, &QAbstractButton::clicked, this, &ViewControllerTeamMgmt::OkPressed);
}

// Defined here, where the Ui class is complete, because unique_ptr needs the full type to delete
// it.
ViewControllerTeamMgmt::~ViewControllerTeamMgmt() = default;

ViewControllerTeamMgmt* ViewControllerTeamMgmt::showPane(QWidget* parent) {
    return showOnce(openPane, parent);
}

void ViewControllerTeamMgmt::AddTeamMember() {
    addRow();
}

void ViewControllerTeamMgmt::RemoveTeamMember() {
    removeSelectedRows();
}

void ViewControllerTeamMgmt::OkPressed() {
    closePane();
}

} // namespace quenzo
