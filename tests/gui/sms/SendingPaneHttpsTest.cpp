// A schedule from the sending pane through the real gateway client and the libcurl transport,
// against the HTTPS test server on 127.0.0.1.

#include "HttpsTestServer.h"
#include "LoopbackHttpsTransport.h"
#include "SendingPaneSupport.h"
#include "sms/SendSMS.h"

#include <map>

using namespace quenzo;
using namespace quenzo::test;

namespace {

// The fields of a form body, decoded.
std::map<QString, QString> formFields(const std::string& body) {
    std::map<QString, QString> fields;
    // Splitting at '&' comes before any decoding, so an ampersand inside a value, sent as %26,
    // stays in its field.
    for (const QByteArray& pair : QByteArray::fromStdString(body).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray value = pair.mid(eq + 1);
        // Plus signs become spaces before the percent decoding. "%2B4930111" then decodes to
        // "+4930111"; in the other order its plus would be lost as a space.
        value.replace('+', ' ');
        fields[QString::fromUtf8(pair.left(eq))] =
            QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    return fields;
}

// Extends the pane fixture so that its recording gateway passes the messages on to the real
// client. The base class's run controller outlives the server and transport declared here, so a
// run has to finish before the test ends.
class SendingPaneHttps : public SendingPane {
protected:
    SendingPaneHttps() {
        gateway.forward = sms::sendSMS;
        tskMgr().setDelay(0);
        // The seeding order gives the table rows: Jones is 0, Smith 1 and Brown 2.
        seed(DirectoryEntity::Clients, {person("Jones", "+4930111"), person("Smith", "+4930222"),
                                        person("Brown", "+4930333")});
        // The tasks are added in another order than the clients. Brown's lies in the same week,
        // but he isn't selected, so it must not be sent. The ampersand in Jones's task tests the
        // encoding of the form body.
        addTask(jobFor("Paint", "Smith", QDateTime(QDate(2021, 3, 5), QTime(12, 0))));
        addTask(jobFor("Roof & gutter", "Jones", QDateTime(QDate(2021, 3, 2), QTime(12, 0))));
        addTask(jobFor("Fence", "Brown", QDateTime(QDate(2021, 3, 3), QTime(12, 0))));
    }

    // Selects Jones and Smith and sends them their schedules.
    ViewControllerSending* sendToTwoClients() {
        ViewControllerSending* pane = show();
        setWindow(pane);
        selectRows(pane->clientsTable, {0, 1});
        dialogs.press("OK");
        QTest::mouseClick(pane->sendMsgClients, Qt::LeftButton);
        // The click returns while the run is still going, so finish has to wait for the replies.
        EXPECT_TRUE(runs.isRunning());
        finish();
        return pane;
    }

    HttpsTestServer server;
    // Built on the server, so it is declared after it and destroyed before it.
    LoopbackHttpsTransport transport{server};
};

} // namespace

TEST_F(SendingPaneHttps, ScheduleToTwoClientsArrivesAtTheGateway) {
    server.reply(201, R"({"sid": "SM1", "status": "queued"})");
    ViewControllerSending* pane = sendToTwoClients();

    const std::vector<HttpsTestServer::Request> requests = server.requests();
    // Each client gets three messages: the heading with the week, one line for the task, and the
    // footer.
    const std::vector<std::pair<QString, QString>> expected = {
        {"+4930111", "Weekly plan\nClient Schedule: Jones\n3/1/21-3/7/21\n\r"},
        {"+4930111", "3/2/21 09:00AM-3/2/21 11:30AM Roof & gutter-Ann"},
        {"+4930111", "Thank you"},
        {"+4930222", "Weekly plan\nClient Schedule: Smith\n3/1/21-3/7/21\n\r"},
        {"+4930222", "3/5/21 09:00AM-3/5/21 11:30AM Paint-Ann"},
        {"+4930222", "Thank you"},
    };
    // Must hold before the loop, which indexes both lists by the same number.
    ASSERT_EQ(requests.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // The account part of the path is the SID set by the base fixture.
        EXPECT_EQ(requests[i].target, "/2010-04-01/Accounts/AC0001/SMS/Messages");
        const std::map<QString, QString> fields = formFields(requests[i].body);
        EXPECT_EQ(fields.at("From"), "+15550000") << i;
        EXPECT_EQ(fields.at("To"), expected[i].first) << i;
        EXPECT_EQ(fields.at("Body"), expected[i].second) << i;
    }
    EXPECT_EQ(pane->progressBar->maximum(), 6);
    EXPECT_EQ(pane->progressBar->value(), 6);
    EXPECT_EQ(pane->sendingInfo->text(), "Steps Performed:6 Schedules#:2");
    EXPECT_TRUE(pane->sendMsgClients->isEnabled());
    // The one request is the confirmation before sending.
    EXPECT_EQ(dialogs.requests.size(), 1) << "no error dialog";
}

TEST_F(SendingPaneHttps, AnErrorReplyOnTheWayIsReportedAtTheEnd) {
    // The second message is refused; the later ones go through.
    std::atomic<int> count{0};
    // httplib calls the handler on its own threads, hence the atomic counter. It counts from 0, so
    // the value 1 marks the second request. The counter is captured by reference and must outlive
    // the run.
    server.handle([&count](const httplib::Request&, httplib::Response& response) {
        if (count++ == 1) {
            response.status = 400;
            response.set_content(R"({"code": 21211, "message": "Invalid 'To' Phone Number"})",
                                 "application/json");
        } else {
            response.status = 201;
            response.set_content(R"({"sid": "SM1", "status": "queued"})", "application/json");
        }
    });
    // Answers the error report at the end; sendToTwoClients scripts a further OK for the
    // confirmation.
    dialogs.press("OK");
    sendToTwoClients();
    // The refusal doesn't stop the run: the four messages after it are still sent.
    EXPECT_EQ(server.requests().size(), 6u);
    ASSERT_EQ(dialogs.requests.size(), 2);
    // The body of the refused reply follows the message text unchanged.
    EXPECT_EQ(dialogs.requests[1].text,
              "Error Sending Messages. Check Twilio Configuration.\n"
              R"({"code": 21211, "message": "Invalid 'To' Phone Number"})");
}
