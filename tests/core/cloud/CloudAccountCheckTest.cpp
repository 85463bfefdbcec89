/*
 * Checks how the answer to the account check shapes a cloud operation's status text, "update"
 * notification and outcome. One parameterised suite varies the status under a delete that would
 * otherwise succeed, the other varies the operation under a signed-out account. Both start the
 * operation, let `settle` run the answers and then read the logs. The last test takes the database
 * away and expects failure without any request.
 */
#include "CloudFixture.h"

using namespace quenzo;
using namespace quenzo::test;

namespace {

// One answer to the account check and what must follow from it. `status` is a plain int, so that a
// number outside the known statuses, such as 7, can be answered too.
struct StatusCase {
    const char* label;
    int status;
    bool error;
    QString lastMessage;
    int updates;
    bool outcome;
};

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the same namespace as
// the type. Failures then show the label instead of raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.label;
}

class AccountCheck : public CloudTest, public ::testing::WithParamInterface<StatusCase> {};

// Put into `lastMessage` before the operation, so that text left alone can be told from text
// cleared or overwritten.
const QString earlier = QStringLiteral("earlier text");

} // namespace

TEST_P(AccountCheck, StatusSetsTextPostsUpdateAndDecidesOutcome) {
    const StatusCase& c = GetParam();
    // With a matching record the delete itself succeeds, so a false outcome can come only from the
    // account check.
    cloud.put(record("K1", "one"));
    cloud.statusValue = c.status;
    // The error outweighs the status value: "ErrorAnswer" pairs it with status 1, the value that
    // passes in "Available", and still expects a failure.
    if (c.error) {
        cloud.statusError = QStringLiteral("network down");
    }
    manager.lastMessage = earlier;
    CompletionLog done;

    // The requests go ahead whatever the status will be; the delete itself succeeds here.
    EXPECT_TRUE(manager.deleteTaskToCloud("K1", completion(done)));
    settle();

    EXPECT_EQ(manager.lastMessage, c.lastMessage);
    ASSERT_EQ(count(Notification::update), c.updates);
    for (const Post& p : posts) {
        EXPECT_TRUE(p.onMain);
        EXPECT_EQ(p.lastMessage, c.lastMessage) << "text written before \"update\"";
    }
    EXPECT_EQ(count(Notification::reload), 0);
    // The record is gone in the failing cases as well, since the account check decides the outcome
    // but does not hold the delete back.
    EXPECT_TRUE(cloud.stored().isEmpty());
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.outcome, c.outcome);
    EXPECT_TRUE(done.onMain);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, AccountCheck,
    ::testing::Values(
        StatusCase{"Available", 1, false, earlier, 1, true},
        StatusCase{"Undetermined", 0, false, "-iCloud:Cannot Login (Unknown)-", 1, false},
        StatusCase{"Restricted", 2, false, "-iCloud:Cannot Login (Restricted)-", 1, false},
        StatusCase{"NoAccount", 3, false, "-iCloud:User is NOT Logged In-", 1, false},
        StatusCase{"UnknownValue", 7, false, "-iCloud:Cannot Login (Unknown)-", 1, false},
        // An error answer changes nothing the user sees, but the outcome is a failure.
        StatusCase{"ErrorAnswer", 1, true, earlier, 0, false}),
    [](const auto& info) { return std::string(info.param.label); });

namespace {

// One cloud operation behind a common signature, so that a single test body can run them all.
struct OperationCase {
    const char* label;
    std::function<bool(TaskManager&, std::function<void(bool)>)> run;
};

void PrintTo(const OperationCase& c, std::ostream* os) {
    *os << c.label;
}

class SignedOut : public CloudTest, public ::testing::WithParamInterface<OperationCase> {};

} // namespace

TEST_P(SignedOut, EveryOperationReportsTheAccountAndFails) {
    // The key exists on both sides, which gives edit, delete, push and pull something to work on.
    addLocal("K1", "one");
    cloud.put(record("K1", "one"));
    cloud.statusValue = static_cast<int>(CloudAccountStatus::noAccount);
    CompletionLog done;

    GetParam().run(manager, completion(done));
    settle();

    EXPECT_EQ(manager.lastMessage, "-iCloud:User is NOT Logged In-");
    // One local task "K1" that has one record: one account check, one "update" for it.
    EXPECT_EQ(cloud.issued(Kind::status), 1);
    // A lower bound, because a pull can post an "update" of its own after merging.
    EXPECT_GE(count(Notification::update), 1);
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, SignedOut,
    ::testing::Values(
        OperationCase{"Add",
                      [](TaskManager& m, auto done) {
                          return m.addTaskToCloud("K2", {}, "n", "d", {}, {}, 0, 0, "", "", false,
                                                  1, 2, 3, 4, "", "", done);
                      }},
        OperationCase{"Edit",
                      [](TaskManager& m, auto done) {
                          return m.editTaskToCloud("K1", {}, "n", "d", {}, {}, 0, 0, "", "", false,
                                                   1, 2, 3, 4, "", "", done);
                      }},
        OperationCase{"Delete",
                      [](TaskManager& m, auto done) { return m.deleteTaskToCloud("K1", done); }},
        OperationCase{"DeleteAll",
                      [](TaskManager& m, auto done) { return m.deleteAllTasksToCloud(done); }},
        OperationCase{"Push",
                      [](TaskManager& m, auto done) { return m.syncToCloudFromLocal(done); }},
        OperationCase{"Pull",
                      [](TaskManager& m, auto done) { return m.syncToLocalFromCloud(done); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CloudTest, WithoutCloudDatabaseEveryOperationFailsAtOnce) {
    Services::setCloudDatabase(nullptr);
    addLocal("K1", "one");
    // Sized up front: each completion keeps a reference to its element, and growing the vector
    // later would leave those references dangling.
    std::vector<CompletionLog> logs(4);

    EXPECT_FALSE(manager.deleteTaskToCloud("K1", completion(logs[0])));
    EXPECT_FALSE(manager.deleteAllTasksToCloud(completion(logs[1])));
    EXPECT_FALSE(manager.syncToCloudFromLocal(completion(logs[2])));
    EXPECT_FALSE(manager.syncToLocalFromCloud(completion(logs[3])));
    // The calls return false at once, yet each completion still goes through the main queue: four
    // calls, four queued tasks.
    EXPECT_EQ(mainQueue.drain(), 4u);

    for (const CompletionLog& log : logs) {
        EXPECT_EQ(log.calls, 1);
        EXPECT_FALSE(log.outcome);
        EXPECT_TRUE(log.onMain);
    }
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(manager.tasks.size(), 1);
}
