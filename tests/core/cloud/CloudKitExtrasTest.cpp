/*
 * Covers the cloud features beside task syncing: the controller that saves single records, its
 * error and result types, the sharing zone and user discovery. Besides the answers, the tests pin
 * down the thread each callback arrives on. Saves and discovery finish on the main queue, while
 * the sharing zone answers directly on the cloud queue. Draining the two queues separately makes
 * that difference visible.
 */
#include "CloudFixture.h"
#include "cloud/CloudKitController.h"

using namespace quenzo;
using namespace quenzo::test;

using Controller = TaskManager::CloudKitController;
using Error = TaskManager::CloudKitError;

TEST_F(CloudTest, ControllerSavesIntoTheDatabaseOfItsScope) {
    // Without an argument the controller uses the public scope.
    const Controller publicSaver;
    const Controller privateSaver(CloudDatabaseScope::privateScope);
    EXPECT_EQ(publicSaver.container, &cloud);
    EXPECT_EQ(publicSaver.scope, CloudDatabaseScope::publicScope);
    EXPECT_EQ(publicSaver.publicDB, cloud.publicCloudDatabase());
    EXPECT_EQ(publicSaver.privateDB, cloud.privateCloudDatabase());
    EXPECT_EQ(privateSaver.currentDatabase(), cloud.privateCloudDatabase());

    // No completion is given, so saving must also work when nobody waits for the result.
    publicSaver.save(CloudRecord("Note", {"N1", {}}), {});
    privateSaver.save(CloudRecord("Note", {"N2", {}}), {});
    settle();

    ASSERT_EQ(cloud.stored(CloudDatabaseScope::publicScope).size(), 1);
    EXPECT_EQ(cloud.stored(CloudDatabaseScope::publicScope)[0].recordID().recordName, "N1");
    ASSERT_EQ(cloud.stored(CloudDatabaseScope::privateScope).size(), 1);
    EXPECT_EQ(cloud.stored(CloudDatabaseScope::privateScope)[0].recordID().recordName, "N2");
}

namespace {

// `errorCase` and `text` are compared only when `success` is false, so the successful case leaves
// them empty.
struct SaverCase {
    const char* label;
    std::function<void(SteppedCloudDatabase&)> arrange;
    bool success;
    Error::Case errorCase;
    QString text;
};

void PrintTo(const SaverCase& c, std::ostream* os) {
    *os << c.label;
}

class Saver : public CloudTest, public ::testing::WithParamInterface<SaverCase> {};

} // namespace

TEST_P(Saver, CallsBackOnceOnTheMainThreadWithOneOutcome) {
    const SaverCase& c = GetParam();
    c.arrange(cloud);
    int calls = 0;
    bool onMain = false;
    std::optional<Controller::Result> result;

    // The controller is a temporary, gone before the answer arrives. The pending save must not
    // depend on it being alive.
    Controller().save(CloudRecord("Note", {"N1", {}}), [&](Controller::Result r) {
        ++calls;
        onMain = mainQueue.running();
        result = r;
    });
    // Nothing may be called back from inside `save` itself, only once the answer has been
    // delivered.
    EXPECT_EQ(calls, 0);
    settle();

    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->isSuccess(), c.success);
    if (c.success) {
        EXPECT_EQ(result->successValue().recordID().recordName, "N1");
        // Asking for the side that is not held throws instead of returning a default value.
        EXPECT_THROW(result->failureValue(), std::bad_variant_access);
    } else {
        EXPECT_EQ(result->resultCase(), Controller::Result::Case::failure);
        EXPECT_EQ(result->failureValue().errorCase(), c.errorCase);
        EXPECT_EQ(result->failureValue().text(), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, Saver,
    ::testing::Values(
        SaverCase{"Saved", [](SteppedCloudDatabase&) {}, true, {}, {}},
        SaverCase{"Error",
                  [](SteppedCloudDatabase& db) { db.failNext(Kind::save, "Quota exceeded"); },
                  false, Error::Case::general, "Quota exceeded"},
        SaverCase{"NeitherRecordNorError", [](SteppedCloudDatabase& db) { db.answerSavesEmpty(); },
                  false, Error::Case::emptyresult, "There callback returned a nil object"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CloudKitError, IsAStandardExceptionCarryingItsText) {
    try {
        throw Error::general(QStringLiteral("Zone busy"));
    } catch (const std::exception& e) {
        // `what()` has to give the same text as `text()`, so that code catching only
        // `std::exception` can still report the cause.
        EXPECT_STREQ(e.what(), "Zone busy");
    }
    EXPECT_EQ(Error::emptyresult().text(), "There callback returned a nil object");
}

TEST(CloudKitResult, KeepsTheCaseWhenBothTypesAreTheSame) {
    using Same = TaskManager::CloudKitResult<QString, QString>;
    // With both types equal, the type of the held value cannot tell success from failure, so the
    // result must keep the case itself.
    EXPECT_TRUE(Same::success("a").isSuccess());
    EXPECT_EQ(Same::failure("b").resultCase(), Same::Case::failure);
    EXPECT_EQ(Same::failure("b").failureValue(), "b");
}

TEST_F(CloudTest, SharingZoneIsSavedPrivatelyAndAnsweredOnTheCloudQueue) {
    // The successful round runs first. Its zone is still there after the failing round, so the
    // final list has to hold one name, not two.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "error" : "saved");
        if (fails) {
            cloud.failNext(Kind::zone, "zone quota");
        }
        int calls = 0;
        bool onCloudQueue = false;
        // Starts with the opposite of the expected value, so a callback that never ran cannot pass
        // the check.
        bool onMain = true;
        std::optional<CloudRecordZone> zone;
        std::optional<CloudError> error;

        manager.createSharingZone([&](auto z, auto e) {
            ++calls;
            onCloudQueue = cloud.answering();
            onMain = mainQueue.running();
            zone = z;
            error = e;
        });
        // Answers the cloud only. `settle` would drain the main queue too and hide work wrongly
        // handed to it.
        cloud.answerAll();

        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onCloudQueue);
        EXPECT_FALSE(onMain);
        EXPECT_EQ(mainQueue.pending(), 0u);
        EXPECT_EQ(zone.has_value(), !fails);
        EXPECT_EQ(error.has_value(), fails);
        if (fails) {
            EXPECT_EQ(error->localizedDescription, "zone quota");
        } else {
            EXPECT_EQ(zone->zoneID.zoneName, "SharingZone");
        }
    }
    EXPECT_EQ(cloud.zoneNames(CloudDatabaseScope::privateScope), QStringList({"SharingZone"}));
    EXPECT_TRUE(cloud.zoneNames(CloudDatabaseScope::publicScope).isEmpty());
}

TEST_F(CloudTest, UserDiscoveryHandsItsAnswerToTheMainThreadAndKeepsNothing) {
    const QString phone = QStringLiteral("+4915112345678");
    testing::internal::CaptureStdout();

    manager.discoverUsersUsingApp(phone);
    cloud.answerAll();
    // The answer has arrived but its handling still waits: one task on the main queue, run by
    // `settle`.
    EXPECT_EQ(mainQueue.pending(), 1u);
    settle();

    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cloud.discoveredPhones, QStringList({phone}));
    // Looks for the number without its leading part, so that printing it in a shortened form is
    // caught as well.
    EXPECT_EQ(out.find("15112345678"), std::string::npos) << out;
    EXPECT_TRUE(posts.empty());
    EXPECT_TRUE(manager.lastMessage.isEmpty());
}
