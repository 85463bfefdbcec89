/*
 * Runs the window from which SMS messages are sent. The constructor opens the store first and
 * builds the two table models on its view context, so that a click on a send button can turn the
 * selected rows into directory records and hand them to the run controller. Progress comes back
 * the other way: the pane attaches itself as a sink when shown, the controller calls showProgress,
 * and detaching on close or destruction ends that link. The send buttons have two sources of
 * state, the stored settings while no run is going on and the run itself afterwards, with
 * m_showsRun marking the change between them.
 */
#include "sms/ViewControllerSending.h"

#include "directory/DirectoryTableModel.h"
#include "model/TaskManager.h"
#include "platform/directory/SqliteObjectContainer.h"
#include "sms/SendRunController.h"
#include "ui_ViewControllerSending.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

namespace quenzo {

ViewControllerSending::ViewControllerSending(sms::SendRunController& runs, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_runs(runs)
    , ui(std::make_unique<Ui::ViewControllerSending>()) {
    ui->setupUi(this);
    clientsTable = ui->clientsTable;
    teamMembers = ui->teamMembers;
    allClients = ui->allClients;
    allTeamMembers = ui->allTeamMembers;
    startSendDate = ui->startSendDate;
    endSendDate = ui->endSendDate;
    sendMsgClients = ui->sendMsgClients;
    sendMsgTeamMembers = ui->sendMsgTeamMembers;
    sendSMSClientsTeamMembers = ui->sendSMSClientsTeamMembers;
    progressBar = ui->progressBar;
    sendingInfo = ui->sendingInfo;
    smsText = ui->smsText;

    m_persistentContainer = std::make_unique<SqliteObjectContainer>(QStringLiteral("Model"));
    // A store that cannot be opened is told on the diagnostic output; the lists stay empty.
    m_persistentContainer->loadPersistentStores();
    // This pointer must be set before listRows is called, since listRows dereferences it to build
    // the models. The context belongs to the container, so it is valid only as long as
    // m_persistentContainer lives.
    m_managedObjectContext = &m_persistentContainer->viewContext();
    clientsArray = listRows(clientsTable, DirectoryEntity::Clients);
    teamMembersArray = listRows(teamMembers, DirectoryEntity::TeamMembers);

    const QDate today = QDate::currentDate();
    startSendDate->setDate(today);
    endSendDate->setDate(today.addDays(7));
    // The bar starts in the same state that showProgress gives an empty run: range 0..1 at value
    // 0.
    progressBar->setRange(0, 1);
    progressBar->setValue(0);

    // The signal is clicked and not toggled, so only a user's click changes the selection; calling
    // setChecked from code would leave the table as it is.
    connect(allClients, &QCheckBox::clicked, this, &ViewControllerSending::selectClients);
    connect(allTeamMembers, &QCheckBox::clicked, this, &ViewControllerSending::selectTeamMembers);
    connect(sendMsgClients, &QPushButton::clicked, this,
            &ViewControllerSending::SendScheduleToClients);
    connect(sendMsgTeamMembers, &QPushButton::clicked, this,
            &ViewControllerSending::SendScheduleToTeamMembers);
    connect(sendSMSClientsTeamMembers, &QPushButton::clicked, this,
            &ViewControllerSending::sendSingleSMSToClientTeamMember);
    connect(ui->closeButton, &QPushButton::clicked, this, &ViewControllerSending::closeSending);
}

ViewControllerSending::~ViewControllerSending() {
    // A pane deleted together with its parent gets no close event, so the controller would keep a
    // reference to a dead sink without this call. After an ordinary close it is the second detach.
    m_runs.detach(*this);
}

ViewControllerSending* ViewControllerSending::showPane(sms::SendRunController& runs,
                                                       QWidget* parent) {
    // openPane is a QPointer and turns null by itself when the closed pane is deleted, so the next
    // call builds a new one. While a pane is open, the runs and parent arguments of further calls
    // are not used.
    if (!openPane) {
        openPane = new ViewControllerSending(runs, parent);
        openPane->setAttribute(Qt::WA_DeleteOnClose);
    }
    openPane->show();
    openPane->raise();
    openPane->activateWindow();
    return openPane;
}

DirectoryTableModel* ViewControllerSending::listRows(QTableView* table, DirectoryEntity entity) {
    // QTableView::setModel takes no ownership, so the pane is made the parent and deletes the
    // model.
    auto* rows = new DirectoryTableModel(*m_managedObjectContext, entity, this);
    rows->setObjectName(entity == DirectoryEntity::Clients ? QStringLiteral("clientsArray")
                                                           : QStringLiteral("teamMembersArray"));
    table->setModel(rows);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return rows;
}

void ViewControllerSending::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The settings are applied before attaching, so that a report from the controller has the last
    // word on the buttons. During a run they are not consulted at all.
    if (!m_runs.isRunning()) {
        enableScheduleButtons();
    }
    // During a run this shows its progress and disables the send buttons.
    m_runs.attach(*this);
}

void ViewControllerSending::closeEvent(QCloseEvent* event) {
    // Closing only stops the reports to this pane; nothing here asks the controller to end the
    // run.
    m_runs.detach(*this);
    QWidget::closeEvent(event);
}

void ViewControllerSending::enableScheduleButtons() {
    const TaskManager& mgr = tskMgr();
    // Notifications must be on and all three gateway values filled in; one empty value disables
    // both schedule buttons. The button for the free text is left alone here.
    const bool enabled = mgr.getNotification() && !mgr.getTwilioSecret().isEmpty() &&
                         !mgr.getTwilioSID().isEmpty() && !mgr.getTwilioSendingPhoneNo().isEmpty();
    sendMsgClients->setEnabled(enabled);
    sendMsgTeamMembers->setEnabled(enabled);
}

void ViewControllerSending::setSendButtonsEnabled(bool enabled) {
    sendMsgClients->setEnabled(enabled);
    sendMsgTeamMembers->setEnabled(enabled);
    sendSMSClientsTeamMembers->setEnabled(enabled);
}

// Takes one report of a run and brings the bar, the text and the buttons in line with it. With a
// range of 0..5, a value of 2 fills two fifths of the bar, while -1 takes the reset branch and
// shows no progress.
void ViewControllerSending::showProgress(const sms::SendProgress& progress) {
    // Qt animates a bar of range 0..0 as busy; an empty run shows an empty bar instead.
    if (progress.minimum == 0 && progress.maximum == 0) {
        progressBar->setRange(0, 1);
        progressBar->setValue(0);
    } else {
        // The range has to come before the value, because QProgressBar ignores a value outside its
        // current range.
        progressBar->setRange(progress.minimum, progress.maximum);
        if (progress.value < progress.minimum) {
            // A value below the minimum would be ignored and leave the last run's value.
            progressBar->reset();
        } else {
            progressBar->setValue(progress.value);
        }
    }
    sendingInfo->setText(progress.sendingInfo);
    if (progress.running) {
        setSendButtonsEnabled(false);
    } else if (m_showsRun) {
        // The end of a run gives all three buttons back, whatever the settings say.
        setSendButtonsEnabled(true);
    }
    // Updated only after the buttons are handled, because the branch above needs the state of the
    // previous report. Only a change from running to not running enables the buttons; an idle
    // report with no run before it leaves them as enableScheduleButtons set them.
    m_showsRun = progress.running;
    // repaint draws at once instead of waiting for the event loop, so a step becomes visible even
    // if the caller does not return to the loop between two reports.
    progressBar->repaint();
    sendingInfo->repaint();
}

void ViewControllerSending::selectClients() {
    if (allClients->checkState() == Qt::Checked) {
        clientsTable->selectAll();
    } else {
        clientsTable->clearSelection();
    }
}

void ViewControllerSending::selectTeamMembers() {
    if (allTeamMembers->checkState() == Qt::Checked) {
        teamMembers->selectAll();
    } else {
        teamMembers->clearSelection();
    }
}

// Uses the row number of the table as the index of the record in the context, so the model must
// show the records in the context's own order; a sorting proxy between them would pick the wrong
// people. With no selection the result is an empty vector, which the callers pass on unchanged.
std::vector<DirectoryRecord> ViewControllerSending::selectedRecords(const QTableView* table,
                                                                    DirectoryEntity entity) const {
    std::vector<int> rows;
    if (const QItemSelectionModel* selection = table->selectionModel()) {
        // selectedRows gives a row only when all its columns are selected, and gives each row
        // once.
        for (const QModelIndex& index : selection->selectedRows()) {
            rows.push_back(index.row());
        }
    }
    // The selection model promises no order, so rows picked as 4, 0, 2 are put back to 0, 2, 4.
    std::sort(rows.begin(), rows.end());
    std::vector<DirectoryRecord> records;
    records.reserve(rows.size());
    for (int row : rows) {
        records.push_back(m_managedObjectContext->record(entity, row));
    }
    return records;
}

void ViewControllerSending::SendScheduleToClients() {
    m_runs.sendScheduleToClients(selectedRecords(clientsTable, DirectoryEntity::Clients),
                                 startSendDate->dateTime(), endSendDate->dateTime());
}

void ViewControllerSending::SendScheduleToTeamMembers() {
    m_runs.sendScheduleToTeamMembers(selectedRecords(teamMembers, DirectoryEntity::TeamMembers),
                                     startSendDate->dateTime(), endSendDate->dateTime());
}

// Both tables go into one run together with the typed text; the date window plays no part here.
void ViewControllerSending::sendSingleSMSToClientTeamMember() {
    m_runs.sendSingleSMSToClientTeamMember(
        selectedRecords(clientsTable, DirectoryEntity::Clients),
        selectedRecords(teamMembers, DirectoryEntity::TeamMembers), smsText->text());
}

void ViewControllerSending::closeSending() {
    // close() passes through closeEvent, so the pane is detached here as well.
    close();
}

} // namespace quenzo
