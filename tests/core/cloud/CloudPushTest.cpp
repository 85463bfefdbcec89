/*
 * Pushes local tasks to an in-memory cloud whose requests wait for an answer, then checks the
 * stored records, the update posts and the reported outcome. A test adds local tasks and any
 * existing records, starts the push, and then lets the answers through with settle() or one at a
 * time. Until then the requests only wait, so a test can change the appearance, the account status
 * or the order of answers in mid-push. A task whose key is found has its records overwritten, and
 * one without a record gets a new one.
 */
#include "CloudFixture.h"

#include <QRegularExpression>

using namespace quenzo;
using namespace quenzo::test;

namespace {

// The twenty fields the push writes for the fixture task `addLocal(key, name, hidden)`.
std::map<QString, CloudValue> expectedFields(const QString& key, const QString& name, bool hidden,
                                             const TaskColor& stored) {
    namespace f = cloud::field;
    // The stored colour is passed in separately because it can differ from the one the local task
    // holds, as in the dark appearance. All other values follow from the key, the name and the
    // hidden flag.
    return {{f::key, key},
            {f::date, CloudTest::date(1)},
            {f::name, name},
            {f::desc, QStringLiteral("desc ") + name},
            {f::due, CloudTest::date(2)},
            {f::status, qint64{0}},
            {f::statusName, QStringLiteral("Open")},
            {f::priority, qint64{1}},
            {f::priorityName, QStringLiteral("Low")},
            {f::hidden, qint64{hidden ? 1 : 0}},
            {f::startHour, qint64{9}},
            {f::startMin, qint64{15}},
            {f::endHour, qint64{17}},
            {f::endMin, qint64{45}},
            {f::client, QStringLiteral("Client ") + name},
            {f::teamMember, QStringLiteral("Member ") + name},
            {f::colorRed, stored.red},
            {f::colorGreen, stored.green},
            {f::colorBlue, stored.blue},
            {f::colorAlpha, stored.alpha}};
}

} // namespace

TEST_F(CloudTest, PushOfNoTasksIssuesNothingAndSucceeds) {
    CompletionLog done;
    EXPECT_TRUE(manager.syncToCloudFromLocal(completion(done)));
    // With no tasks there is not even an account check, so no answer can trigger the completion.
    // It must still come exactly once.
    EXPECT_EQ(cloud.pending(), 0u);
    settle();
    EXPECT_EQ(done.calls, 1);
    EXPECT_TRUE(done.outcome);
    EXPECT_TRUE(posts.empty());
}

TEST_F(CloudTest, PushGivesATaskWithoutRecordExactlyOneCompleteRecord) {
    addLocal("K1", "one", true);
    CompletionLog done;

    EXPECT_TRUE(manager.syncToCloudFromLocal(completion(done)));
    // Only the edit's check and its query wait at this point. The add is issued once the query has
    // come back without a hit, so its requests are not among these.
    EXPECT_EQ(cloud.pending(Kind::status), 1u);
    EXPECT_EQ(cloud.pending(Kind::query), 1u);
    settle();

    const QList<CloudRecord> stored = cloud.stored();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].recordType(), "Task");
    EXPECT_EQ(fieldsOf(stored[0]),
              expectedFields("K1", "one", true, TaskColor::rgba(0.2, 0.5, 0.9, 0.4)));
    // The record's name is its own fresh UUID, in the default zone.
    const QString recordName = stored[0].recordID().recordName;
    // The pattern is 8-4-4-4-12 hexadecimal digits in upper case without braces; the middle group,
    // four digits and a hyphen, repeats three times.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-([0-9A-F]{4}-){3}[0-9A-F]{12}$")
                    .match(recordName)
                    .hasMatch())
        << recordName.toStdString();
    EXPECT_NE(recordName, "K1");
    EXPECT_TRUE(stored[0].recordID().zoneID.isDefault());
    // The edit's account check and the add's.
    EXPECT_EQ(cloud.issued(Kind::status), 2);
    EXPECT_EQ(count(Notification::update), 2);
    EXPECT_EQ(done.calls, 1);
    EXPECT_TRUE(done.outcome);
    EXPECT_EQ(manager.tasks.size(), 1) << "the push leaves local tasks alone";
}

// Two records share the key K1, so one local task leads to two saves, while the record of OTHER
// gets none. The checks by index work because the fake cloud keeps records in the order they were
// put and updates them in place: REC-A is 0, REC-B is 1 and REC-C is 2.
TEST_F(CloudTest, PushOverwritesEveryRecordOfTheKeyAndLeavesOthersAlone) {
    addLocal("K1", "fresh");
    cloud.put(record("K1", "stale A", false, "REC-A"));
    cloud.put(record("OTHER", "cloud only", false, "REC-B"));
    cloud.put(record("K1", "stale C", true, "REC-C"));
    CompletionLog done;

    manager.syncToCloudFromLocal(completion(done));
    settle();

    const QList<CloudRecord> stored = cloud.stored();
    ASSERT_EQ(stored.size(), 3) << "no record added, none deleted";
    const auto expected = expectedFields("K1", "fresh", false, TaskColor::rgba(0.2, 0.5, 0.9, 0.4));
    EXPECT_EQ(stored[0].recordID().recordName, "REC-A");
    EXPECT_EQ(fieldsOf(stored[0]), expected);
    EXPECT_EQ(stored[2].recordID().recordName, "REC-C");
    EXPECT_EQ(fieldsOf(stored[2]), expected);
    // Only the fields are compared, so the record built here needs no matching record name.
    EXPECT_EQ(fieldsOf(stored[1]), fieldsOf(record("OTHER", "cloud only")));
    EXPECT_EQ(cloud.issued(Kind::save), 2);
    EXPECT_TRUE(done.outcome);
}

TEST_F(CloudTest, PushDuringSearchSendsOnlyTheHits) {
    addLocal("K1", "alpha");
    addLocal("K2", "beta");
    addLocal("K3", "alphabet");
    manager.setIsSearching(true);
    // During a search, tasks holds just the hits and backupTasks the full list. Indexes 0 and 2
    // are K1 and K3, so a record for K2 would show that the push had read the full list.
    manager.tasks = {manager.backupTasks[0], manager.backupTasks[2]};

    manager.syncToCloudFromLocal();
    settle();

    EXPECT_EQ(keysOf(cloud.stored()), QStringList({"K1", "K3"}));
}

namespace {

struct ColorCase {
    // Also becomes the last part of the test's name, so it must be unique within the suite and
    // made of characters GoogleTest accepts there, such as letters and digits.
    const char* label;
    bool dark;
    // The colour the local task has, as opposed to the one its record must end up with.
    TaskColor held;
    TaskColor stored;
};

// GoogleTest finds this overload through the argument's namespace and prints the label in place of
// the raw bytes of the struct.
void PrintTo(const ColorCase& c, std::ostream* os) {
    *os << c.label;
}

class PushColor : public CloudTest, public ::testing::WithParamInterface<ColorCase> {};

} // namespace

TEST_P(PushColor, RecordsHoldTheLightAppearanceColour) {
    const ColorCase& c = GetParam();
    setDark(c.dark);
    addLocal("K1", "one", false, c.held);

    manager.syncToCloudFromLocal();
    settle();

    ASSERT_EQ(cloud.stored().size(), 1);
    EXPECT_EQ(fieldsOf(cloud.stored()[0]), expectedFields("K1", "one", false, c.stored));
}

// In the dark case 0.8, 0.5, 0.1 is stored inverted as about 0.2, 0.5, 0.9, with alpha kept at
// 0.4. The expectation is written as subtractions because 1.0 - 0.8 is not exactly 0.2 in floating
// point. An empty colour becomes white in both appearances and is not inverted to black.
INSTANTIATE_TEST_SUITE_P(
    Appearances, PushColor,
    ::testing::Values(ColorCase{"Light", false, TaskColor::rgba(0.2, 0.5, 0.9, 0.4),
                                TaskColor::rgba(0.2, 0.5, 0.9, 0.4)},
                      ColorCase{"Dark", true, TaskColor::rgba(0.8, 0.5, 0.1, 0.4),
                                TaskColor::rgba(1.0 - 0.8, 1.0 - 0.5, 1.0 - 0.1, 0.4)},
                      ColorCase{"EmptyLight", false, TaskColor{}, TaskColor::white()},
                      ColorCase{"EmptyDark", true, TaskColor{}, TaskColor::white()}),
    [](const auto& info) { return std::string(info.param.label); });

namespace {

// The appearance changes while the push waits for its answers (a long push takes a while).
struct SwitchCase {
    const char* label;
    bool darkAtPush;
    // Chooses the path under test: true overwrites the record found, false adds a new one.
    bool hasRecord;
};

void PrintTo(const SwitchCase& c, std::ostream* os) {
    *os << c.label;
}

class PushColorSwitch : public CloudTest, public ::testing::WithParamInterface<SwitchCase> {};

} // namespace

TEST_P(PushColorSwitch, RecordsHoldTheColourAsStoredWhenThePushBegan) {
    const SwitchCase& c = GetParam();
    const TaskColor light = TaskColor::rgba(0.2, 0.5, 0.9, 0.4);
    const TaskColor dark = TaskColor::rgba(0.8, 0.5, 0.1, 0.4);
    setDark(c.darkAtPush);
    addLocal("K1", "one", false, c.darkAtPush ? dark : light);
    if (c.hasRecord) {
        cloud.put(record("K1", "stale", false, "REC-1"));
    }

    manager.syncToCloudFromLocal();
    // The switch falls between issuing the requests and answering them. A push that converted the
    // colour only when an answer came in would see the wrong appearance: in the light-then-dark
    // cases it would store the inverse, 0.8, 0.5, 0.1, instead of 0.2, 0.5, 0.9.
    setDark(!c.darkAtPush);
    settle();

    ASSERT_EQ(cloud.stored().size(), 1);
    const TaskColor stored = c.darkAtPush ? dark.inverted() : light;
    EXPECT_EQ(fieldsOf(cloud.stored()[0]), expectedFields("K1", "one", false, stored));
}

INSTANTIATE_TEST_SUITE_P(Appearances, PushColorSwitch,
                         ::testing::Values(SwitchCase{"LightThenDarkNewRecord", false, false},
                                           SwitchCase{"LightThenDarkFoundRecord", false, true},
                                           SwitchCase{"DarkThenLightNewRecord", true, false},
                                           SwitchCase{"DarkThenLightFoundRecord", true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

namespace {

// A push of the tasks K1 (which has a record) and K2 (which has none), with one fault.
struct PushFault {
    const char* label;
    // Runs after K1's record is in the store and before the push starts. It is called
    // unconditionally, so each case must supply a function, if only noFault.
    std::function<void(CloudTest&, SteppedCloudDatabase&)> arrange;
    // Answers the requests; the default answers everything in order.
    std::function<void(SteppedCloudDatabase&, SteppedMainQueue&)> answer;
    // The outcome the completion must report once all answers are in.
    bool outcome;
};

void PrintTo(const PushFault& c, std::ostream* os) {
    *os << c.label;
}

class PushFaults : public CloudTest, public ::testing::WithParamInterface<PushFault> {};

void noFault(CloudTest&, SteppedCloudDatabase&) {}

} // namespace

TEST_P(PushFaults, EveryStepDecidesTheOutcome) {
    const PushFault& c = GetParam();
    addLocal("K1", "one");
    addLocal("K2", "two");
    cloud.put(record("K1", "stale", false, "REC-1"));
    c.arrange(*this, cloud);
    CompletionLog done;

    // The Bool is the flag before any answer has come in.
    EXPECT_TRUE(manager.syncToCloudFromLocal(completion(done)));
    // An empty function means no special order, and settle() below then does all the answering.
    if (c.answer) {
        c.answer(cloud, mainQueue);
    }
    EXPECT_EQ(done.calls, 0) << "not before every answer is in";
    settle();

    EXPECT_EQ(done.calls, 1);
    EXPECT_TRUE(done.onMain);
    EXPECT_EQ(done.outcome, c.outcome);
}

// An injected query or save failure hits just the first request of its kind that is answered, so
// the other task still succeeds and the outcome must be false all the same. A save that brings
// neither a record nor an error counts as a failure too.
INSTANTIATE_TEST_SUITE_P(
    Steps, PushFaults,
    ::testing::Values(
        PushFault{"AllSucceed", noFault, {}, true},
        PushFault{"StatusError",
                  [](CloudTest&, SteppedCloudDatabase& db) { db.statusError = "offline"; },
                  {},
                  false},
        PushFault{"SignedOut",
                  [](CloudTest&, SteppedCloudDatabase& db) { db.statusValue = 3; },
                  {},
                  false},
        // K1 fails, K2 succeeds after it: the later success does not mask the failure.
        PushFault{
            "FirstQueryError",
            [](CloudTest&, SteppedCloudDatabase& db) { db.failNext(Kind::query, "query refused"); },
            {},
            false},
        PushFault{
            "SaveError",
            [](CloudTest&, SteppedCloudDatabase& db) { db.failNext(Kind::save, "disk full"); },
            {},
            false},
        PushFault{"SaveAnsweredNothing",
                  [](CloudTest&, SteppedCloudDatabase& db) { db.answerSavesEmpty(); },
                  {},
                  false},
        // K2's edit check fails before its empty query answers; the add that follows
        // succeeds, but the task's push still failed.
        PushFault{"FailedCheckThenAdd", noFault,
                  [](SteppedCloudDatabase& db, SteppedMainQueue& main) {
                      db.answerNext(Kind::status); // K1's check
                      // The fake reads the status when it answers, not when the request is issued.
                      // K1's check has therefore already passed, K2's check fails, and the add's
                      // check, issued later, sees the value set back below.
                      db.statusValue = 3;
                      db.answerNext(Kind::status); // K2's check
                      // Handles both checks while the two queries still wait. The status is
                      // restored only after this, and the completion cannot have come yet.
                      main.drain();
                      db.statusValue = 1;
                  },
                  false}),
    [](const auto& info) { return std::string(info.param.label); });

// The fake answers an injected save error before it touches the store, so the old fields must
// survive complete, with no partial overwrite.
TEST_F(CloudTest, FailedSaveLeavesTheRecordAsItWas) {
    addLocal("K1", "fresh");
    cloud.put(record("K1", "stale", false, "REC-1"));
    cloud.failNext(Kind::save, "disk full");

    manager.syncToCloudFromLocal();
    settle();

    ASSERT_EQ(cloud.stored().size(), 1);
    EXPECT_EQ(fieldsOf(cloud.stored()[0]), fieldsOf(record("K1", "stale")));
}

TEST_F(CloudTest, SignedOutPushReportsOncePerAccountCheck) {
    addLocal("K1", "one");
    addLocal("K2", "two");
    addLocal("K3", "three");
    // Stays in force for the whole test, so the checks of the adds fail as well as those of the
    // edits.
    cloud.statusValue = static_cast<int>(CloudAccountStatus::noAccount);

    EXPECT_TRUE(manager.syncToCloudFromLocal());
    settle();

    // Three edits, each followed by an add: six checks, six "update" posts.
    EXPECT_EQ(count(Notification::update), 6);
    EXPECT_EQ(manager.lastMessage, "-iCloud:User is NOT Logged In-");
    EXPECT_EQ(cloud.stored().size(), 3) << "the requests went ahead";
}

// Every account check is answered and handled before the queries: the outcome still waits for
// the saves that the queries' answers issue, and a failing save makes it false.
TEST_F(CloudTest, PushOutcomeWaitsForTheSavesWhenTheAccountChecksAnswerFirst) {
    addLocal("K1", "found");
    addLocal("K2", "new");
    cloud.put(record("K1", "stale", false, "REC-1"));
    // Used up by the first save answered; the other one succeeds.
    cloud.failNext(Kind::save, "disk full");
    CompletionLog done;

    EXPECT_TRUE(manager.syncToCloudFromLocal(completion(done)));
    // Each pass answers the waiting checks first and then at most one query. The first pass
    // handles both edits' checks and K1's query, the second K2's query, which finds nothing and
    // leads to the add, and the third the add's check. The loop ends with just the two saves
    // waiting.
    while (cloud.pending(Kind::status) + cloud.pending(Kind::query) > 0) {
        while (cloud.answerNext(Kind::status)) {
        }
        mainQueue.drain();
        cloud.answerNext(Kind::query);
        mainQueue.drain();
        EXPECT_EQ(done.calls, 0) << "not before the saves answer";
    }
    EXPECT_EQ(count(Notification::update), 3) << "two edits' checks and the add's";
    ASSERT_EQ(cloud.pending(Kind::save), 2u);
    // This save takes the injected failure. The failure alone must not bring the completion
    // forward, and the later success must not turn the outcome back to true.
    cloud.answerNext(Kind::save);
    mainQueue.drain();
    EXPECT_EQ(done.calls, 0) << "one save still awaited";

    settle();
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.outcome);
}
