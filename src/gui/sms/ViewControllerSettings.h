#pragma once

#include <QWidget>
#include <memory>

class QCheckBox;
class QLineEdit;

namespace Ui {
class ViewControllerSettings;
}

namespace quenzo {

// The SMS gateway settings: shows the nine stored settings each time it is shown, stores the
// form, clears it, and sends a test message. The settings live only in the store of tskMgr; the
// pane keeps no copy of them.
class ViewControllerSettings : public QWidget {
    Q_OBJECT
public:
    explicit ViewControllerSettings(QWidget* parent = nullptr);
    ~ViewControllerSettings() override;

    // Told when the credential store refused the secret.
    static inline const QString secretRefusedText =
        QStringLiteral("The secret could not be saved: no keyring (Secret Service) is available.");

    // Controls of the layout, in the order they are stored.
    QLineEdit* secureID = nullptr;
    QLineEdit* passPhrase = nullptr;
    QLineEdit* sendingPhoneNo = nullptr;
    QLineEdit* messageTitle = nullptr;
    QCheckBox* sendSMS = nullptr;
    QLineEdit* testPhoneNo = nullptr;
    QCheckBox* overwritePhoneNo = nullptr;
    QLineEdit* messageFooter = nullptr;
    QLineEdit* delayMS = nullptr;

    // Stores the form. When the credential store refuses the secret the other eight settings are
    // stored all the same, the user is told, and the result is false.
    bool saveSettings();

public slots:
    // Stores the form and closes the window; a refused secret keeps it open.
    void setSettings();
    // Stores the form, sends "Test" to the test number and tells the outcome. Blocks until the
    // gateway has answered and the configured delay has passed.
    void SendTestMessage();
    // Clears the form; stores nothing.
    void resetToOriginal();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Fills the form from the store; whatever was typed and not stored is replaced.
    void viewWillAppear();

    std::unique_ptr<Ui::ViewControllerSettings> ui;
};

} // namespace quenzo
