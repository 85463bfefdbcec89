/*
 * Connects the clients form to the row and store handling inherited from DirectoryPane. The
 * constructor builds the form, opens the store and then attaches the table and remove button; from
 * then on button clicks go straight to inherited calls that add a row, remove the selected ones or
 * close the pane. Edits in the name column also leave a line in the diagnostics.
 */
#include "directory/ViewControllerClientMgmt.h"

#include "directory/DirectoryTableModel.h"
#include "services/Diagnostics.h"
#include "ui_ViewControllerClientMgmt.h"

#include <QLineEdit>

namespace quenzo {

ViewControllerClientMgmt::ViewControllerClientMgmt(QWidget* parent)
    : DirectoryPane(DirectoryEntity::Clients, parent)
    , ui(std::make_unique<Ui::ViewControllerClientMgmt>()) {
    // Creates the widgets, so it has to run before the table and buttons are read below.
    ui->setupUi(this);
    openStore();
    attachControls(ui->clientTableView, ui->RemoveClient);
    clientTableView = ui->clientTableView;
    clientTable = ui->clientTableView;
    clientTableArray = arrayController();

    connect(ui->AddCient, &QAbstractButton::clicked, this, &ViewControllerClientMgmt::AddCient);
    connect(ui->RemoveClient, &QAbstractButton::clicked, this,
            &ViewControllerClientMgmt::RemoveClient);
    connect(ui->okpressed, &QAbstractButton::clicked, this, &ViewControllerClientMgmt::okpressed);
    // Without a model there is nothing to watch, and name edits are simply not logged.
    if (clientTableArray) {
        connect(clientTableArray, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft) {
                    if (topLeft.column() == DirectoryTableModel::NameColumn) {
                        nameChange();
                    }
                });
    }
}

ViewControllerClientMgmt::~ViewControllerClientMgmt() = default;

ViewControllerClientMgmt* ViewControllerClientMgmt::showPane(QWidget* parent) {
    // openPane is a QPointer: it turns null by itself when the pane is destroyed, so it cannot
    // dangle.
    return showOnce(openPane, parent);
}

QLineEdit* ViewControllerClientMgmt::nameField() const {
    return clientTableView->findChild<QLineEdit*>(QStringLiteral("nameField"));
}

void ViewControllerClientMgmt::AddCient() {
    addRow();
}

void ViewControllerClientMgmt::RemoveClient() {
    removeSelectedRows();
}

void ViewControllerClientMgmt::resetData() {}

void ViewControllerClientMgmt::nameChange() {
    diag(QStringLiteral("Name Change"));
}

void ViewControllerClientMgmt::okpressed() {
    closePane();
}

} // namespace quenzo
