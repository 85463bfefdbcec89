// The test message of the settings pane through the real gateway client and the libcurl
// transport, against the HTTPS test server on 127.0.0.1.

#include "HttpsTestServer.h"
#include "LoopbackHttpsTransport.h"
#include "QtPrinters.h"
#include "SettingsPaneSupport.h"
#include "platform/SecretServiceCredentialStore.h"
#include "sms/SendState.h"

#include <QCursor>
#include <QGuiApplication>
#include <QSettings>
#include <atomic>
#include <optional>

using namespace quenzo;
using quenzo::test::HttpsTestServer;
using quenzo::test::LoopbackHttpsTransport;
using quenzo::test::SettingsPaneTest;

namespace {

class SettingsTestMessage : public SettingsPaneTest {
protected:
    // A form a user would fill for a test, with an older test number in the store.
    ViewControllerSettings& fillForm() {
        tskMgr().setTestOhoneNo(QStringLiteral("+15550999"));
        ViewControllerSettings& p = open();
        type(p.secureID, QStringLiteral("AC1"));
        type(p.passPhrase, QStringLiteral("tok"));
        type(p.sendingPhoneNo, QStringLiteral("+15550001"));
        type(p.testPhoneNo, QStringLiteral("+15550002"));
        type(p.delayMS, QStringLiteral("0"));
        return p;
    }

    HttpsTestServer server;
    LoopbackHttpsTransport transport{server};
};

// The form is stored before the message goes out, so with the overwrite box on it still goes to
// the number in the field; the window stays open, busy while it waits.
TEST_F(SettingsTestMessage, SuccessNamesTheTestNumber) {
    std::atomic<int> cursorWhileSending{-1};
    server.handle([&cursorWhileSending](const httplib::Request&, httplib::Response& response) {
        // The main thread waits in the gateway client meanwhile.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursorWhileSending = cursor ? cursor->shape() : -2;
        response.status = 201;
        response.set_content(R"({"sid": "SM1", "status": "queued"})", "application/json");
    });
    sms::sendState().setSuccess(false);
    ViewControllerSettings& p = fillForm();
    toggle(p.overwritePhoneNo);
    std::optional<bool> cursorAtDialog;
    dialogs.whileOpen = [&cursorAtDialog](const DialogRequest&) {
        cursorAtDialog = QGuiApplication::overrideCursor() != nullptr;
    };
    dialogs.press("OK");

    click("SendTestMessage");

    const std::vector<HttpsTestServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/2010-04-01/Accounts/AC1/SMS/Messages");
    EXPECT_EQ(requests[0].body, "From=%2B15550001&To=%2B15550002&Body=Test");
    EXPECT_EQ(dialogs.texts(), QStringList{"Test Message sent to:+15550002"});
    EXPECT_EQ(cursorWhileSending, Qt::WaitCursor);
    EXPECT_EQ(cursorAtDialog, false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(tskMgr().getOverwrite());
    EXPECT_EQ(tskMgr().getTestPhoneNo(), "+15550002");
    EXPECT_FALSE(sms::sendState().success());
}

// A failure shows the gateway client's account of it, the text of its last error reply.
TEST_F(SettingsTestMessage, FailureShowsTheLastErrorReply) {
    const QByteArray errorReply =
        R"({"code": 20003, "message": "Authentication Error - invalid username"})";
    ViewControllerSettings& p = fillForm();
    type(p.messageTitle, QStringLiteral("Kept"));
    QStringList lastResponses;
    dialogs.whileOpen = [&lastResponses](const DialogRequest&) {
        lastResponses << sms::sendState().lastResponse();
    };
    dialogs.press("OK").press("OK");

    server.reply(401, errorReply);
    click("SendTestMessage");
    server.reply(200, QByteArray("\xff\xfe\x00", 3));
    click("SendTestMessage");

    EXPECT_EQ(server.requests().size(), 2u);
    ASSERT_EQ(dialogs.texts().size(), 2);
    EXPECT_EQ(dialogs.texts()[0], "Error sending test message\n" + QString::fromUtf8(errorReply));
    EXPECT_EQ(dialogs.texts()[1], "Error sending test message\n" + lastResponses.value(1));
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(tskMgr().getMessageTitle(), "Kept");
    EXPECT_EQ(tskMgr().getTwilioSecret(), "tok");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A desktop without a Secret Service refuses the secret: the other eight settings are stored,
// the user is told, Save keeps the window open and the test message sends nothing.
class SettingsRefusedSecret : public SettingsTestMessage {
protected:
    SettingsRefusedSecret() {
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                ("unix:path=" + QDir::homePath() + "/no-such-bus").toLocal8Bit());
        credentials = &noKeyring;
    }
    SecretServiceCredentialStore noKeyring;
};

TEST_F(SettingsRefusedSecret, OtherSettingsStoredAndNothingSent) {
    const QString refused =
        QStringLiteral("The secret could not be saved: no keyring (Secret Service) is available.");
    ViewControllerSettings& p = fillForm();
    type(p.passPhrase, QStringLiteral("refused-6620"));
    type(p.messageTitle, QStringLiteral("Title"));
    toggle(p.sendSMS);
    type(p.messageFooter, QStringLiteral("Footer"));
    type(p.delayMS, QStringLiteral("12"));
    dialogs.press("OK").press("OK");

    click("setSettings");

    EXPECT_EQ(dialogs.texts(), QStringList{refused});
    EXPECT_TRUE(p.isVisible());
    const TaskManager& m = tskMgr();
    EXPECT_EQ(m.getTwilioSID(), "AC1");
    EXPECT_EQ(m.getTwilioSendingPhoneNo(), "+15550001");
    EXPECT_TRUE(m.getNotification());
    EXPECT_EQ(m.getMessageTitle(), "Title");
    EXPECT_EQ(m.getTestPhoneNo(), "+15550002");
    EXPECT_FALSE(m.getOverwrite());
    EXPECT_EQ(m.getMessageFooter(), "Footer");
    EXPECT_EQ(m.getDelay(), 12);
    EXPECT_EQ(m.getTwilioSecret(), "");

    click("SendTestMessage");

    EXPECT_EQ(dialogs.texts(), (QStringList{refused, refused}));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(p.isVisible());
    const QByteArray file = test::settingsFileBytes();
    EXPECT_TRUE(file.contains("Footer")) << file.toStdString();
    EXPECT_FALSE(file.contains("6620")) << file.toStdString();
    EXPECT_FALSE(QSettings().contains(TaskManager::defaultsKeys::keyTwo));
}

} // namespace
