/*
 * Tests the pull that merges cloud records into the local task list. A pull sends an account check
 * and a query. The query's answer is merged on the main queue, which posts "reload", writes the
 * completion text and posts "update". The parameterised suites cover the merged list, the kept
 * selection and the records that must be skipped. The other tests answer the two requests in a
 * chosen order, because that order decides which status text remains.
 */
#include "CloudFixture.h"

#include <array>

using namespace quenzo;
using namespace quenzo::test;

namespace {

const QString complete = QStringLiteral("-iCloud:Update Complete!-");
const QString signedOut = QStringLiteral("-iCloud:User is NOT Logged In-");

// A task to be added locally before the pull; fields not named here get the fixture's local
// values.
struct Local {
    QString key;
    QString name;
    bool hidden = false;
};

// A record to be stored in the cloud, pulled in the order listed.
struct Remote {
    QString key;
    QString name;
    bool hidden = false;
};

struct Expect {
    QString key; // empty: any fresh key
    QString name;
    bool hidden;
};

// `full` is the whole expected list in order, so it also checks where new tasks are placed.
struct MergeCase {
    const char* label;
    std::vector<Local> local;
    // While searching, `tasks` holds only the first local task.
    bool searching;
    std::vector<Remote> remote;
    std::vector<Expect> full;
};

void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << c.label;
}

class Merge : public CloudTest, public ::testing::WithParamInterface<MergeCase> {};

} // namespace

TEST_P(Merge, RecordsOverwriteOrAddAndLocalOnlyTasksStay) {
    const MergeCase& c = GetParam();
    for (const Local& l : c.local) {
        addLocal(l.key, l.name, l.hidden);
    }
    // Turning the search on makes `backupTasks` hold the full list. Cutting `tasks` to one entry
    // then stands for a search with a single hit.
    if (c.searching) {
        manager.setIsSearching(true);
        manager.tasks = {manager.backupTasks.first()};
    }
    for (const Remote& r : c.remote) {
        cloud.put(record(r.key, r.name, r.hidden));
    }
    CompletionLog done;

    EXPECT_TRUE(manager.syncToLocalFromCloud(completion(done)));
    settle();

    const QList<task>& full = std::as_const(manager).fullList();
    // Stops the test on a wrong size, since the loop below indexes `full` by the expected count.
    ASSERT_EQ(full.size(), static_cast<qsizetype>(c.full.size()));
    for (size_t i = 0; i < c.full.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "task " << i);
        EXPECT_EQ(full[i].key, c.full[i].key);
        EXPECT_EQ(full[i].name, c.full[i].name);
        EXPECT_EQ(full[i].hidden, c.full[i].hidden);
    }
    // The merge goes into the full list alone; the search result must not grow or change by
    // itself.
    if (c.searching) {
        EXPECT_EQ(keysOf(manager.tasks), QStringList({c.local.front().key}))
            << "the main window re-applies the search on \"reload\"";
    }
    EXPECT_EQ(manager.lastMessage, complete);
    EXPECT_EQ(done.calls, 1);
    EXPECT_TRUE(done.outcome);
}

// Records are applied one after another. In "TwoRecordsOneNewKey" the first K3 is appended and the
// second finds that new task and overwrites it, which leaves one task named "second". In
// "SearchMergesTheFullList" K2 is updated although the search hides it, and K3 goes to the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, Merge,
    ::testing::Values(
        MergeCase{"NewKeyAppended",
                  {{"K1", "local"}},
                  false,
                  {{"K2", "cloud", true}},
                  {{"K1", "local", false}, {"K2", "cloud", true}}},
        MergeCase{"SharedKeyOverwritten",
                  {{"K1", "local", true}, {"K2", "local only"}},
                  false,
                  {{"K1", "cloud"}},
                  {{"K1", "cloud", false}, {"K2", "local only", false}}},
        MergeCase{"TwoRecordsOneNewKey",
                  {},
                  false,
                  {{"K3", "first", true}, {"K3", "second", false}},
                  {{"K3", "second", false}}},
        MergeCase{"TwoRecordsOneExistingKey",
                  {{"K3", "local"}},
                  false,
                  {{"K3", "first", false}, {"K3", "second", true}},
                  {{"K3", "second", true}}},
        // Two local tasks share a key: the last one takes the record, as setSelected finds it.
        MergeCase{"DuplicateLocalKey",
                  {{"K1", "a"}, {"K1", "b"}},
                  false,
                  {{"K1", "cloud"}},
                  {{"K1", "a", false}, {"K1", "cloud", false}}},
        MergeCase{"EmptyKeySkipped",
                  {{"K1", "local"}},
                  false,
                  {{"", "blank"}, {"K2", "cloud"}},
                  {{"K1", "local", false}, {"K2", "cloud", false}}},
        MergeCase{"SearchMergesTheFullList",
                  {{"K1", "alpha"}, {"K2", "beta"}},
                  true,
                  {{"K2", "cloud beta", true}, {"K3", "new"}},
                  {{"K1", "alpha", false}, {"K2", "cloud beta", true}, {"K3", "new", false}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CloudTest, PulledRecordGivesTheTaskEveryValueButKeyAndPlace) {
    // Neighbours on both sides show that the merged task keeps its place in the middle.
    addLocal("K0", "first");
    addLocal("K1", "local", true);
    addLocal("K2", "last");
    // The local task is hidden and the record is not, so the flag must be overwritten with false
    // as well, not only set.
    cloud.put(record("K1", "cloud", false));

    manager.syncToLocalFromCloud();
    settle();

    ASSERT_EQ(keysOf(manager.tasks), QStringList({"K0", "K1", "K2"}));
    const task& t = manager.tasks[1];
    EXPECT_EQ(t.date, date(3));
    EXPECT_EQ(t.name, "cloud");
    EXPECT_EQ(t.desc, "cloud desc cloud");
    EXPECT_EQ(t.due, date(4));
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.statusName, "Closed");
    EXPECT_EQ(t.priority, 2);
    EXPECT_EQ(t.priorityName, "High");
    EXPECT_FALSE(t.hidden);
    EXPECT_EQ(t.client, "cloud client");
    EXPECT_EQ(t.teamMember, "cloud member");
    EXPECT_EQ(t.color, TaskColor::rgba(0.25, 0.5, 1.0, 0.75));
    // The local times were 9, 15, 17, 45, so a field the merge forgot would stand out.
    EXPECT_EQ((std::array<qint64, 4>{t.startHour, t.startMin, t.endHour, t.endMin}),
              (std::array<qint64, 4>{6, 5, 7, 35}));
    // The merged record's times are the new default times.
    EXPECT_EQ((std::array<qint64, 4>{manager.defaultStartHour, manager.defaultStartMin,
                                     manager.defaultEndHour, manager.defaultEndMin}),
              (std::array<qint64, 4>{6, 5, 7, 35}));
}

TEST_F(CloudTest, PullInDarkAppearanceHoldsInvertedColours) {
    cloud.put(record("K1", "cloud"));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Empties the list so that the record is added afresh in each appearance, not merged into
        // the task of the round before.
        manager.removeAll();
        setDark(dark);

        manager.syncToLocalFromCloud();
        settle();

        ASSERT_EQ(manager.tasks.size(), 1);
        // Inverting takes each colour part from 1: 0.25 becomes 0.75, 0.5 stays 0.5 and 1.0
        // becomes 0.0. Alpha keeps its 0.75.
        EXPECT_EQ(manager.tasks[0].color, dark ? TaskColor::rgba(0.75, 0.5, 0.0, 0.75)
                                               : TaskColor::rgba(0.25, 0.5, 1.0, 0.75));
    }
}

TEST_F(CloudTest, PullPostsReloadThenWritesTheTextThenPostsUpdate) {
    addLocal("K1", "local");
    cloud.put(record("K2", "cloud"));
    manager.lastMessage = "earlier";
    // Starts at -1, which no list size can be, so a missing "reload" does not look like an empty
    // list.
    qsizetype sizeAtReload = -1;
    // Runs in addition to the fixture's own observer, which records the text but not the size of
    // the list.
    NotificationCenter::defaultCenter().addObserver(Notification::reload, nullptr,
                                                    [&] { sizeAtReload = manager.tasks.size(); });

    manager.syncToLocalFromCloud();
    // The account check is answered and drained first, so its "update" is the first post. The
    // other two then belong to the merge.
    cloud.answerNext(Kind::status);
    mainQueue.drain();
    cloud.answerNext(Kind::query);
    mainQueue.drain();

    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].name, Notification::update); // the account check
    EXPECT_EQ(posts[0].lastMessage, "earlier");
    EXPECT_EQ(posts[1].name, Notification::reload);
    EXPECT_EQ(posts[1].lastMessage, "earlier");
    EXPECT_EQ(posts[2].name, Notification::update);
    EXPECT_EQ(posts[2].lastMessage, complete);
    for (const Post& p : posts) {
        EXPECT_TRUE(p.onMain);
    }
    // One local task plus one new record makes 2; a "reload" posted too early would see 1.
    EXPECT_EQ(sizeAtReload, 2) << "the list is merged whole before \"reload\"";
}

TEST_F(CloudTest, AccountFailureBeforeTheMergeSuppressesTheCompletionText) {
    cloud.put(record("K1", "cloud"));
    cloud.statusValue = static_cast<int>(CloudAccountStatus::noAccount);
    CompletionLog first;

    manager.syncToLocalFromCloud(completion(first));
    // Delivers the account failure before the query is answered. The merge that follows must find
    // the pull marked as failed and leave the signed-out text in place.
    cloud.answerNext(Kind::status);
    mainQueue.drain();
    settle();

    EXPECT_EQ(keysOf(manager.tasks), QStringList({"K1"})) << "merged all the same";
    EXPECT_EQ(manager.lastMessage, signedOut);
    EXPECT_EQ(count(Notification::reload), 1);
    EXPECT_FALSE(first.outcome);

    // The next pull has a flag of its own.
    cloud.statusValue = static_cast<int>(CloudAccountStatus::available);
    // The same manager pulls again. A failure remembered from the first pull would hold back the
    // completion text here.
    CompletionLog second;
    manager.syncToLocalFromCloud(completion(second));
    settle();
    EXPECT_EQ(manager.lastMessage, complete);
    EXPECT_TRUE(second.outcome);
}

TEST_F(CloudTest, AccountFailureAfterTheMergeHasTheLastWord) {
    cloud.put(record("K1", "cloud"));
    cloud.statusValue = static_cast<int>(CloudAccountStatus::restricted);
    CompletionLog done;

    manager.syncToLocalFromCloud(completion(done));
    // The reverse order: the merge runs while the account check is still open, so it sees no
    // failure and writes its completion text.
    cloud.answerNext(Kind::query);
    mainQueue.drain();
    EXPECT_EQ(manager.lastMessage, complete);
    // The completion waits for both answers. Reporting success after the merge would be too early,
    // as the account check then turns the outcome to false.
    EXPECT_EQ(done.calls, 0);
    settle();

    EXPECT_EQ(manager.lastMessage, "-iCloud:Cannot Login (Restricted)-");
    EXPECT_EQ(done.calls, 1);
    EXPECT_FALSE(done.outcome);
}

TEST_F(CloudTest, PullThatFindsNothingOrFailsChangesNothing) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "query error" : "empty cloud");
        // The loop reuses one fixture, so old posts must go or the counts below would add up over
        // both rounds.
        posts.clear();
        addLocal("K1", "local");
        manager.lastMessage = "earlier";
        if (fails) {
            cloud.put(record("K2", "cloud"));
            // There is a record to find, so an unchanged list is due to the error and not to an
            // empty cloud.
            cloud.failNext(Kind::query, "refused");
        }
        CompletionLog done;

        // True even when the query fails, since no answer has arrived when the call returns.
        EXPECT_TRUE(manager.syncToLocalFromCloud(completion(done)));
        settle();

        EXPECT_EQ(keysOf(manager.tasks), QStringList({"K1"}));
        EXPECT_EQ(manager.lastMessage, "earlier");
        EXPECT_EQ(count(Notification::reload), 0);
        EXPECT_EQ(count(Notification::update), 1) << "only the account check's";
        EXPECT_EQ(done.calls, 1);
        EXPECT_FALSE(done.outcome);
        // Without this the second round would add another K1 beside the first.
        manager.removeAll();
    }
}

namespace {

// Both selections are indexes into the full list, with -1 for none.
struct SelectionCase {
    const char* label;
    qint64 selectedBefore;
    bool searching;
    std::vector<QString> remoteKeys;
    qint64 selectedAfter;
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << c.label;
}

class MergeSelection : public CloudTest, public ::testing::WithParamInterface<SelectionCase> {};

} // namespace

TEST_P(MergeSelection, TheTaskSelectedBeforeIsSelectedAgainBeforeReload) {
    const SelectionCase& c = GetParam();
    addLocal("K1", "one");
    addLocal("K2", "two");
    addLocal("K3", "three");
    if (c.searching) {
        manager.setIsSearching(true);
        // Leaves K3 alone in `tasks`, where its index is 0, while `selected` stays 2, its index in
        // the full list. Mixing up the two lists would show here.
        manager.tasks = {manager.backupTasks[2]};
    }
    manager.selected = c.selectedBefore;
    for (const QString& key : c.remoteKeys) {
        cloud.put(record(key, "cloud " + key));
    }
    // Neither an index nor the -1 for "none", so a "reload" that never came cannot match an
    // expected value.
    qint64 selectedAtReload = -2;
    NotificationCenter::defaultCenter().addObserver(Notification::reload, nullptr,
                                                    [&] { selectedAtReload = manager.selected; });

    manager.syncToLocalFromCloud();
    settle();

    // Listeners read the selection during "reload", so restoring it afterwards would be too late
    // even if the final value were right.
    EXPECT_EQ(selectedAtReload, c.selectedAfter);
    EXPECT_EQ(manager.selected, c.selectedAfter);
}

// Merging moves the selection while it looks up each record's task, so it has to be put back at
// the end. In "KeptWhenLastRecordIsNew" K2 is found at index 1 and K9 is appended at index 3, yet
// 1 must be selected again. In "NoneStaysNone" the last record matches index 0, and the result
// must still be -1.
INSTANTIATE_TEST_SUITE_P(Cases, MergeSelection,
                         ::testing::Values(
                             // The last record is new; its own index would be -1.
                             SelectionCase{"KeptWhenLastRecordIsNew", 1, false, {"K2", "K9"}, 1},
                             // The last record matched K1; nothing was selected before.
                             SelectionCase{"NoneStaysNone", -1, false, {"K3", "K1"}, -1},
                             SelectionCase{"KeptWhenOthersUpdated", 2, false, {"K1", "K2"}, 2},
                             // While searching, `selected` indexes the full list.
                             SelectionCase{"KeptDuringSearch", 2, true, {"K3", "K8", "K1"}, 2}),
                         [](const auto& info) { return std::string(info.param.label); });

namespace {

// Builds a copy with the same type and ID but without one field. A name the record does not have
// gives a full copy.
CloudRecord without(const CloudRecord& r, const QString& dropped) {
    CloudRecord out(r.recordType(), r.recordID());
    for (const auto& [name, value] : r.fields()) {
        if (name != dropped) {
            out.setValue(name, value);
        }
    }
    return out;
}

// `spoil` takes a complete record and returns it with a single defect, so each case tests one
// check alone.
struct BadRecord {
    const char* label;
    std::function<CloudRecord(CloudRecord)> spoil;
};

void PrintTo(const BadRecord& c, std::ostream* os) {
    *os << c.label;
}

class PullBadRecord : public CloudTest, public ::testing::WithParamInterface<BadRecord> {};

} // namespace

TEST_P(PullBadRecord, IsSkippedAndTheRestMerges) {
    addLocal("K1", "local");
    // The bad record comes first, so a merge that stopped at it would never reach K2.
    cloud.put(GetParam().spoil(record("K1", "spoilt")));
    cloud.put(record("K2", "good"));
    CompletionLog done;

    // The skip is reported on standard output, so the capture has to start before the pull and end
    // after it has settled.
    testing::internal::CaptureStdout();
    manager.syncToLocalFromCloud(completion(done));
    settle();
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());

    // Covers both ways of going wrong: an altered key such as "K1|x", if accepted, would add a
    // third task, while a lost K2 would shorten the list.
    EXPECT_EQ(keysOf(manager.tasks), QStringList({"K1", "K2"}));
    EXPECT_EQ(manager.tasks[0].name, "local") << "nothing half-merged";
    EXPECT_EQ(manager.lastMessage, complete) << "skipping leaves the flag alone";
    EXPECT_TRUE(done.outcome);
    EXPECT_EQ(out.count("Cloud Pull Skipped: 1"), 1) << out.toStdString();
}

// A record is refused as a whole when a field is missing, invalid or of another type than
// expected. Types are not converted: 1.0 is no status and the integer 1 is no alpha, though both
// have the right value.
INSTANTIATE_TEST_SUITE_P(
    Defects, PullBadRecord,
    ::testing::Values(
        BadRecord{"KeyMissing", [](CloudRecord r) { return without(r, cloud::field::key); }},
        BadRecord{"KeyEmpty",
                  [](CloudRecord r) {
                      // The field is there but empty, unlike in "KeyMissing", so checking for its
                      // presence is not enough.
                      r.setValue(cloud::field::key, QString());
                      return r;
                  }},
        // The task file cannot hold these in a key: a restart would lose the match.
        BadRecord{"KeyWithFieldSeparator",
                  [](CloudRecord r) {
                      r.setValue(cloud::field::key, QStringLiteral("K1|x"));
                      return r;
                  }},
        BadRecord{"KeyWithRowSeparator",
                  [](CloudRecord r) {
                      r.setValue(cloud::field::key, QStringLiteral("^K1"));
                      return r;
                  }},
        BadRecord{"KeyNotText",
                  [](CloudRecord r) {
                      r.setValue(cloud::field::key, qint64{1});
                      return r;
                  }},
        BadRecord{"DateMissing", [](CloudRecord r) { return without(r, cloud::field::date); }},
        BadRecord{"DueInvalid",
                  [](CloudRecord r) {
                      // A default-built `QDateTime` has the right type but is not a valid date, so
                      // the type check alone would let it through.
                      r.setValue(cloud::field::due, QDateTime());
                      return r;
                  }},
        BadRecord{"StatusAsDouble",
                  [](CloudRecord r) {
                      r.setValue(cloud::field::status, 1.0);
                      return r;
                  }},
        BadRecord{"HiddenAsText",
                  [](CloudRecord r) {
                      r.setValue(cloud::field::hidden, QStringLiteral("true"));
                      return r;
                  }},
        BadRecord{"ColourAsInteger",
                  [](CloudRecord r) {
                      r.setValue(cloud::field::colorAlpha, qint64{1});
                      return r;
                  }},
        BadRecord{"TeamMemberMissing",
                  [](CloudRecord r) { return without(r, cloud::field::teamMember); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CloudTest, RepeatedPullsOfAnEmptyKeyAddNoCopies) {
    cloud.put(record("", "blank"));
    cloud.put(record("K1", "cloud"));

    // Pulls the same cloud three times. K1 is added once and then overwritten, while a record with
    // an empty key would risk being added again on each pull.
    for (int i = 0; i < 3; ++i) {
        manager.syncToLocalFromCloud();
        settle();
    }

    EXPECT_EQ(keysOf(manager.tasks), QStringList({"K1"}));
}
