/*
 * Exercises deletion from the cloud, by key and of all records: which records go, what the
 * completion reports and which queue handles the answers. A delete sends a query, then one remove
 * request per record found, while the account check runs beside them. Its completion is called
 * once, with all of these results combined. Most tests let `settle` answer everything; those about
 * order use `answerNext` to choose the request.
 */
#include "CloudFixture.h"

using namespace quenzo;
using namespace quenzo::test;

TEST_F(CloudTest, DeleteRemovesEveryRecordOfTheKeyAndNothingElse) {
    cloud.put(record("K1", "a"));
    cloud.put(record("K2", "b"));
    // A second record with the same key, placed after another key, shows that the delete does not
    // stop at its first match: two remove requests go out and K2 stays.
    cloud.put(record("K1", "c"));
    addLocal("K1", "local");
    CompletionLog done;

    EXPECT_TRUE(manager.deleteTaskToCloud("K1", completion(done)));
    settle();

    EXPECT_EQ(keysOf(cloud.stored()), QStringList({"K2"}));
    EXPECT_EQ(cloud.issued(Kind::remove), 2);
    EXPECT_EQ(done.calls, 1);
    EXPECT_TRUE(done.outcome);
    EXPECT_EQ(manager.tasks.size(), 1) << "the caller removes the local task";
}

TEST_F(CloudTest, DeleteAnswersStayOnTheCloudQueue) {
    cloud.put(record("K1", "a"));
    manager.lastMessage = "before";

    // Called without a completion, which would otherwise queue work of its own on the main thread.
    manager.deleteTaskToCloud("K1");
    // The account check is left unanswered on purpose. Whatever waited on the main queue after
    // these two answers would come from the delete itself.
    cloud.answerNext(Kind::query);
    cloud.answerNext(Kind::remove);

    // Only the account check hands anything to the main thread; no text, no notification.
    EXPECT_EQ(mainQueue.pending(), 0u);
    settle();
    EXPECT_EQ(manager.lastMessage, "before");
    EXPECT_EQ(count(Notification::update), 1);
    EXPECT_EQ(count(Notification::reload), 0);
}

namespace {

// `arrange` fills the cloud and plants failures before the delete starts. `left` lists the keys
// that must remain, in stored order.
struct DeleteCase {
    const char* label;
    bool all;
    std::function<void(SteppedCloudDatabase&)> arrange;
    QStringList left;
    bool outcome;
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.label;
}

class DeleteOutcome : public CloudTest, public ::testing::WithParamInterface<DeleteCase> {};

} // namespace

TEST_P(DeleteOutcome, NothingFoundOrAnyErrorIsAFailure) {
    const DeleteCase& c = GetParam();
    c.arrange(cloud);
    CompletionLog done;

    const bool returned = c.all ? manager.deleteAllTasksToCloud(completion(done))
                                : manager.deleteTaskToCloud("K1", completion(done));
    settle();

    // The return value is fixed before any answer arrives, so it is true even where the query
    // later fails. Only the completion carries the real result.
    EXPECT_TRUE(returned) << "the flag as it stood before any answer";
    EXPECT_EQ(keysOf(cloud.stored()), c.left);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.outcome, c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteOutcome,
    ::testing::Values(DeleteCase{"KeyNeverPushed",
                                 false,
                                 [](SteppedCloudDatabase& db) {
                                     db.put(CloudTest::record("K2", "b"));
                                 },
                                 {"K2"},
                                 false},
                      DeleteCase{"AllOnEmptyCloud", true, [](SteppedCloudDatabase&) {}, {}, false},
                      DeleteCase{"AllRemovesEveryRecord",
                                 true,
                                 [](SteppedCloudDatabase& db) {
                                     db.put(CloudTest::record("K1", "a"));
                                     db.put(CloudTest::record("K2", "b"));
                                 },
                                 {},
                                 true},
                      DeleteCase{"QueryError",
                                 false,
                                 [](SteppedCloudDatabase& db) {
                                     db.put(CloudTest::record("K1", "a"));
                                     // Without a query result there is nothing to remove, so K1
                                     // stays.
                                     db.failNext(Kind::query, "refused");
                                 },
                                 {"K1"},
                                 false},
                      // One deletion fails; the other goes ahead.
                      DeleteCase{"OneDeletionFails",
                                 true,
                                 [](SteppedCloudDatabase& db) {
                                     db.put(CloudTest::record("K1", "a"));
                                     db.put(CloudTest::record("K2", "b"));
                                     // Fails just the next remove request. That is the one for K1,
                                     // so K1 stays, K2 is deleted and the outcome is false.
                                     db.failNext(Kind::remove, "locked");
                                 },
                                 {"K1"},
                                 false},
                      DeleteCase{"StatusError",
                                 false,
                                 [](SteppedCloudDatabase& db) {
                                     db.put(CloudTest::record("K1", "a"));
                                     // The failed account check does not stop the delete: the
                                     // record goes, hence the empty `left`, but the outcome is
                                     // still false.
                                     db.statusError = "offline";
                                 },
                                 {},
                                 false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CloudTest, DeleteAllRemovesOnlyWhatItsOneQueryFound) {
    cloud.put(record("K1", "a"));
    CompletionLog done;

    manager.deleteAllTasksToCloud(completion(done));
    // Answering the query fixes the set to delete as {K1}. K2 is stored before the remove request
    // is answered and must survive.
    cloud.answerNext(Kind::query);
    cloud.put(record("K2", "arrived after the query"));
    settle();

    EXPECT_EQ(keysOf(cloud.stored()), QStringList({"K2"}));
    // One query also shows that the delete does not look again after removing.
    EXPECT_EQ(cloud.issued(Kind::query), 1);
    EXPECT_TRUE(done.outcome);
}

// The destroy pane only wants no record left: for it an empty cloud is done, errors still fail.
TEST_F(CloudTest, DeleteAllMayCountAnEmptyCloudAsDone) {
    CompletionLog empty;
    // The second argument turns "nothing found" into success. Without it the same empty cloud is a
    // failure, as in "AllOnEmptyCloud".
    EXPECT_TRUE(manager.deleteAllTasksToCloud(completion(empty), true));
    settle();
    EXPECT_EQ(empty.calls, 1);
    EXPECT_TRUE(empty.outcome);

    // The three rounds share one cloud. Each of the first two ends with it empty, so K2 is the
    // only record in the last.
    cloud.put(record("K1", "a"));
    CompletionLog full;
    manager.deleteAllTasksToCloud(completion(full), true);
    settle();
    EXPECT_TRUE(full.outcome);
    EXPECT_TRUE(cloud.stored().isEmpty());

    cloud.put(record("K2", "b"));
    // Even with the flag set, a failed query must not pass for an empty cloud.
    cloud.failNext(Kind::query, "refused");
    CompletionLog failed;
    manager.deleteAllTasksToCloud(completion(failed), true);
    settle();
    EXPECT_FALSE(failed.outcome);
    EXPECT_EQ(keysOf(cloud.stored()), QStringList({"K2"}));
}
