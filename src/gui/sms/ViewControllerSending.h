#pragma once

#include "services/ObjectStore.h"
#include "sms/SendProgressSink.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace Ui {
class ViewControllerSending;
}

namespace quenzo {

class DirectoryTableModel;

namespace sms {
class SendRunController;
}

// The sending pane: lists the clients and team members of its own container of the store
// "Model", and starts the send runs of the application's run controller with the selected rows,
// the date window and the free text. It only reads the directory. While a run goes on its three
// send buttons stay disabled and its bar and status text follow the run, also when the pane is
// opened or shown again during the run.
class ViewControllerSending : public QWidget, public sms::SendProgressSink {
    Q_OBJECT
public:
    explicit ViewControllerSending(sms::SendRunController& runs, QWidget* parent = nullptr);
    ~ViewControllerSending() override;

    // Brings the open sending pane to the front, or opens one.
    static ViewControllerSending* showPane(sms::SendRunController& runs, QWidget* parent = nullptr);

    // The view context once the store has been asked to open.
    ObjectContext* managedObjectContext() const { return m_managedObjectContext; }

    QTableView* clientsTable = nullptr;
    QTableView* teamMembers = nullptr;
    QCheckBox* allClients = nullptr;
    QCheckBox* allTeamMembers = nullptr;
    DirectoryTableModel* clientsArray = nullptr;
    DirectoryTableModel* teamMembersArray = nullptr;
    QDateEdit* startSendDate = nullptr;
    QDateEdit* endSendDate = nullptr;
    QPushButton* sendMsgClients = nullptr;
    QPushButton* sendMsgTeamMembers = nullptr;
    QPushButton* sendSMSClientsTeamMembers = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* sendingInfo = nullptr;
    QLineEdit* smsText = nullptr;

    void showProgress(const sms::SendProgress& progress) override;

public slots:
    void selectClients();
    void selectTeamMembers();
    void SendScheduleToClients();
    void SendScheduleToTeamMembers();
    void sendSingleSMSToClientTeamMember();
    void closeSending();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    DirectoryTableModel* listRows(QTableView* table, DirectoryEntity entity);
    // The schedule buttons follow the notifications switch and the three gateway settings.
    void enableScheduleButtons();
    void setSendButtonsEnabled(bool enabled);
    // The selected rows of a table, in the order of its rows.
    std::vector<DirectoryRecord> selectedRecords(const QTableView* table,
                                                 DirectoryEntity entity) const;

    sms::SendRunController& m_runs;
    std::unique_ptr<Ui::ViewControllerSending> ui;
    std::unique_ptr<ObjectContainer> m_persistentContainer;
    ObjectContext* m_managedObjectContext = nullptr;
    bool m_showsRun = false;
    static inline QPointer<ViewControllerSending> openPane;
};

} // namespace quenzo
