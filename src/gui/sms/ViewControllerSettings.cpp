/*
 * Moves the gateway settings between a form and the store behind tskMgr. Each showing that the
 * program itself causes refills the form, and saveSettings writes it back. Both the save button
 * and the test button go through saveSettings, so a test also stores what is typed. Its result
 * decides how they go on: a refused secret keeps the window open and stops the test message from
 * being sent.
 */
#include "sms/ViewControllerSettings.h"

#include "ui_ViewControllerSettings.h"

#include "model/TaskManager.h"
#include "model/UIUtil.h"
#include "sms/DelayText.h"
#include "sms/SendSMS.h"
#include "sms/SendState.h"

#include <QGuiApplication>
#include <QShowEvent>

namespace quenzo {

namespace {

constexpr int windowMinimumWidth = 478;
constexpr int windowMinimumHeight = 408;

// A partially checked box counts as off.
bool isOn(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}

// The busy cursor while the window waits for the gateway.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // guarantees this on every way out of the scope, and copying is deleted because a copy would
    // restore twice.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

ViewControllerSettings::ViewControllerSettings(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , ui(std::make_unique<Ui::ViewControllerSettings>()) {
    ui->setupUi(this);
    secureID = ui->secureID;
    passPhrase = ui->passPhrase;
    sendingPhoneNo = ui->sendingPhoneNo;
    messageTitle = ui->messageTitle;
    sendSMS = ui->sendSMS;
    testPhoneNo = ui->testPhoneNo;
    overwritePhoneNo = ui->overwritePhoneNo;
    messageFooter = ui->messageFooter;
    delayMS = ui->delayMS;

    connect(ui->setSettings, &QPushButton::clicked, this, &ViewControllerSettings::setSettings);
    connect(ui->SendTestMessage, &QPushButton::clicked, this,
            &ViewControllerSettings::SendTestMessage);
    connect(ui->resetToOriginal, &QPushButton::clicked, this,
            &ViewControllerSettings::resetToOriginal);
}

ViewControllerSettings::~ViewControllerSettings() = default;

void ViewControllerSettings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window brought back from the taskbar is no new showing.
    if (!event->spontaneous()) {
        viewWillAppear();
    }
}

// Loads the form from the store, so typed text that was not saved is lost at the next showing.
void ViewControllerSettings::viewWillAppear() {
    setMinimumSize(windowMinimumWidth, windowMinimumHeight);
    TaskManager& manager = tskMgr();
    secureID->setText(manager.getTwilioSID());
    passPhrase->setText(manager.getTwilioSecret());
    sendingPhoneNo->setText(manager.getTwilioSendingPhoneNo());
    messageTitle->setText(manager.getMessageTitle());
    testPhoneNo->setText(manager.getTestPhoneNo());
    messageFooter->setText(manager.getMessageFooter());
    sendSMS->setChecked(manager.getNotification());
    overwritePhoneNo->setChecked(manager.getOverwrite());
    delayMS->setText(QString::number(manager.getDelay()));
}

bool ViewControllerSettings::saveSettings() {
    TaskManager& manager = tskMgr();
    // Nothing else keeps the secret when the credential store refuses it.
    const bool secretStored = manager.setTwilioSecret(passPhrase->text());
    manager.setTwilioSID(secureID->text());
    manager.setTwilioSendingPhoneNo(sendingPhoneNo->text());
    manager.setNotification(isOn(sendSMS));
    manager.setMessageTitle(messageTitle->text());
    manager.setTestOhoneNo(testPhoneNo->text());
    manager.setOverwrite(isOn(overwritePhoneNo));
    manager.setMessageFooter(messageFooter->text());
    manager.setDelay(sms::DelayText::parse(delayMS->text()));
    // The message waits until the other settings are stored, so they are kept however long the
    // dialog stays open.
    if (!secretStored) {
        uiUtil().dialogOK(secretRefusedText);
    }
    return secretStored;
}

void ViewControllerSettings::setSettings() {
    if (saveSettings()) {
        close();
    }
}

// The form is stored first because sendSMS is given only the text and the number; the gateway
// settings have to be in the store by then.
void ViewControllerSettings::SendTestMessage() {
    // Without the secret the gateway would get an old one, or none.
    if (!saveSettings()) {
        return;
    }
    const QString number = testPhoneNo->text();
    bool sent = false;
    {
        // The inner scope ends before the outcome is shown, so the normal cursor is back when the
        // dialog opens.
        const BusyCursor busy;
        sent = sms::sendSMS(QStringLiteral("Test"), number);
    }
    if (sent) {
        uiUtil().dialogOK(QStringLiteral("Test Message sent to:") + number);
    } else {
        uiUtil().dialogOK(QStringLiteral("Error sending test message\n") +
                          sms::sendState().lastResponse());
    }
}

// The store keeps its old values until setSettings or SendTestMessage is pressed, and either of
// them then writes the blank form. Closing the window instead brings the old values back at the
// next showing.
void ViewControllerSettings::resetToOriginal() {
    secureID->clear();
    passPhrase->clear();
    sendingPhoneNo->clear();
    sendSMS->setChecked(false);
    overwritePhoneNo->setChecked(false);
    messageTitle->clear();
    testPhoneNo->clear();
    messageFooter->clear();
    delayMS->setText(QStringLiteral("0"));
}

} // namespace quenzo
