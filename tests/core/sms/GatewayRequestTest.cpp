/*
 * Checks how an SMS request is built and sent, first the encoders on tables of values and then
 * sendSMS() as a whole. The fixture installs its own preferences and credentials, writes the
 * settings through tskMgr(), lets sendSMS() read them back, and looks at what the fake transport
 * recorded. The preferences also log the keys read; a hook in the transport writes into the same
 * log, so one list tells the order of reads and reply.
 */
#include "sms/GatewayRequest.h"
#include "FakeHttpTransport.h"
#include "QtPrinters.h"
#include "model/TaskManager.h"
#include "services/MemoryCredentialStore.h"
#include "services/MemoryPreferences.h"
#include "sms/SendSMS.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace quenzo;
using namespace quenzo::sms;

namespace {

// Preferences that note every key read, and the marker the transport leaves when it runs.
class ReadLog : public MemoryPreferences {
public:
    QVariant value(const QString& key) const override {
        note(key);
        return MemoryPreferences::value(key);
    }
    // Public, since the transport's hook writes its marker here too; keys and marker then share
    // one list and their order can be compared.
    void note(const QString& entry) const {
        std::lock_guard lock(mutex_);
        reads_ << entry;
    }
    QStringList reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    mutable std::mutex mutex_;
    mutable QStringList reads_;
};

class Gateway : public testing::Test {
protected:
    void SetUp() override {
        Services::setPreferences(&prefs);
        Services::setCredentials(&credentials);
        tskMgr().setTwilioSID("AC0123");
        tskMgr().setTwilioSecret("s3cret");
        tskMgr().setTwilioSendingPhoneNo("+15550100");
    }
    // The stores are members of the fixture and die after this, so the global pointers are cleared
    // first and don't dangle.
    void TearDown() override {
        Services::setPreferences(nullptr);
        Services::setCredentials(nullptr);
    }

    // The body of the one request sent.
    QByteArray sentBody() const {
        // EXPECT_EQ lets the function go on after a wrong count, so an empty list has to be caught
        // before front() is called on it.
        const auto sent = transport.requests();
        EXPECT_EQ(sent.size(), 1u);
        return sent.empty() ? QByteArray() : sent.front().body;
    }

    ReadLog prefs;
    MemoryCredentialStore credentials;
    test::FakeHttpTransport transport;
};

QString repeated(const QString& piece, int times) {
    return piece.repeated(times);
}

} // namespace

// Text is taken as UTF-8 and each byte outside the kept set becomes %XX, a space a plus. Left as
// it is, the value "a&To=+1" would end its field and open a second To.
TEST(FormValue, KeepsEveryCharacterInsideItsField) {
    const struct {
        QString value;
        QByteArray encoded;
    } cases[] = {
        {"+15550100", "%2B15550100"},
        {"a&To=+1", "a%26To%3D%2B1"},
        {"two words", "two+words"},
        {"line\nbreak\r\nend", "line%0Abreak%0D%0Aend"},
        {"~", "%7E"},
        {"*-._", "*-._"},
        {"AZaz09", "AZaz09"},
        {"100% / #?", "100%25+%2F+%23%3F"},
        {QString::fromUtf8("é€😀"), "%C3%A9%E2%82%AC%F0%9F%98%80"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formValue(c.value), c.encoded) << c.value.toStdString();
    }
}

// Unlike in formValue(), a space becomes %20 and a tilde stays. Dots are encoded too, because a
// segment of "." or ".." would otherwise be resolved as a step in the path.
TEST(PathSegment, NeverLeavesItsSegment) {
    const struct {
        QString segment;
        QByteArray encoded;
    } cases[] = {
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"a/b", "a%2Fb"},
        {"a?b", "a%3Fb"},
        {"a#b", "a%23b"},
        {"50%", "50%25"},
        {"a b", "a%20b"},
        {"+", "%2B"},
        {"AC-_~z9", "AC-_~z9"},
        {QString::fromUtf8("é"), "%C3%A9"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathSegment(c.segment), c.encoded) << c.segment.toStdString();
    }
}

// The limit counts grapheme clusters, not UTF-16 units: one family is four emoji and three
// joiners, 11 units, so 160 of them are 1760 units and still fit. A cut must not split a flag's
// pair, an accent from its letter or CR from LF.
TEST(FirstCharacters, CountsUserPerceivedCharacters) {
    const QString family = QString::fromUtf8("👨‍👩‍👧‍👦");
    const QString flag = QString::fromUtf8("🇩🇪");
    const QString accented = QString::fromUtf8("e\u0301");
    const struct {
        const char* what;
        QString text;
        QString first160;
    } cases[] = {
        {"160 letters", repeated("a", 160), repeated("a", 160)},
        {"161 letters", repeated("a", 161), repeated("a", 160)},
        {"ZWJ families", repeated(family, 161), repeated(family, 160)},
        {"160 families and a letter", repeated(family, 160) + "x", repeated(family, 160)},
        {"flags", repeated(flag, 161), repeated(flag, 160)},
        {"letters with a combining accent", repeated(accented, 161), repeated(accented, 160)},
        {"CR LF", repeated("\r\n", 161), repeated("\r\n", 160)},
        {"159 letters and a family", repeated("a", 159) + family, repeated("a", 159) + family},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstCharacters(c.text, messageLength), c.first160) << c.what;
    }
}

// Two empty values leave just the colon, whose Base64 is "Og==". A colon in the secret needs no
// escape, as Basic credentials are split at the first one.
TEST(BasicAuthorization, CarriesTheStoredValuesAsTheyAre) {
    EXPECT_EQ(basicAuthorization("", ""), "Basic Og==");
    EXPECT_EQ(basicAuthorization("AC0123", "pa:ss"),
              "Basic " + QByteArray("AC0123:pa:ss").toBase64());
    EXPECT_EQ(basicAuthorization(QString::fromUtf8("é"), " "),
              "Basic " + QByteArray("\xC3\xA9: ").toBase64());
}

TEST_F(Gateway, SendsTheOneRequestFromTheSettings) {
    tskMgr().setTwilioSID("AC/../x");
    EXPECT_TRUE(sendSMS("Hi & bye = 100%", "+4930 123"));

    const auto sent = transport.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url,
              "https://api.twilio.com/2010-04-01/Accounts/AC%2F%2E%2E%2Fx/SMS/Messages");
    // The header carries the raw SID while the path above carries it encoded; both come from the
    // same setting.
    EXPECT_EQ(sent[0].authorization, "Basic " + QByteArray("AC/../x:s3cret").toBase64());
    EXPECT_EQ(sent[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(sent[0].body, "From=%2B15550100&To=%2B4930+123&Body=Hi+%26+bye+%3D+100%25");
}

TEST_F(Gateway, EmptySettingsAreSentAsTheyAre) {
    tskMgr().setTwilioSID("");
    tskMgr().setTwilioSecret("");
    tskMgr().setTwilioSendingPhoneNo("");
    sendSMS("", "");
    const auto sent = transport.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, "https://api.twilio.com/2010-04-01/Accounts//SMS/Messages");
    EXPECT_EQ(sent[0].authorization, "Basic Og==");
    EXPECT_EQ(sent[0].body, "From=&To=&Body=");
}

// The number has 201 characters and goes out whole, while 170 letters of text become 160.
TEST_F(Gateway, OnlyTheMessageTextIsCut) {
    const QString number = "+" + repeated("1", 200);
    sendSMS(repeated("b", 170), number);
    EXPECT_EQ(sentBody(),
              "From=%2B15550100&To=" + formValue(number) + "&Body=" + repeated("b", 160).toUtf8());
}

TEST_F(Gateway, TheOverwriteSwitchSendsToTheTestNumber) {
    tskMgr().setTestOhoneNo("+15559999");
    for (const bool overwrite : {false, true}) {
        tskMgr().setOverwrite(overwrite);
        sendSMS("x", "+4930123");
    }
    const auto sent = transport.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].body.contains("&To=%2B4930123&")) << sent[0].body.toStdString();
    EXPECT_TRUE(sent[1].body.contains("&To=%2B15559999&")) << sent[1].body.toStdString();
}

TEST_F(Gateway, ReadsItsSettingsInOrderAndTheDelayAfterTheReply) {
    transport.during = [this] { prefs.note("reply"); };
    for (const bool overwrite : {false, true}) {
        tskMgr().setOverwrite(overwrite);
        // Taken after setOverwrite(), so that mid(before) holds the reads of this one sendSMS()
        // call.
        const qsizetype before = prefs.reads().size();
        sendSMS("x", "+4930123");
        // The secret's read looks for a plain copy an older version may have left.
        QStringList expected{"twilioSID", "twillioSecret", "twillioSendingPhoneNo",
                             "twillioOverwrite"};
        if (overwrite) {
            expected << "twillioTestPhoneNo";
        }
        expected << "reply"
                 << "twillioDelay";
        EXPECT_EQ(prefs.reads().mid(before), expected) << "overwrite " << overwrite;
    }
}
