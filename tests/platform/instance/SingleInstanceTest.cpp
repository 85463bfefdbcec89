// One running application per user, tried with real processes: each start is a small program
// that runs the guard on the lock and socket paths given.
#include "platform/SingleInstance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace quenzo;

namespace {

// One start of the application.
class Start {
public:
    Start(const QString& lockPath, const QString& socketPath) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(QUENZO_INSTANCE_PROBE), {lockPath, socketPath});
        EXPECT_TRUE(process_.waitForStarted(5000)) << process_.errorString().toStdString();
    }
    ~Start() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // The next line the start printed: its role, then "raised" for each request to show itself.
    std::string nextLine() {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(5000)) {
                return "<no line: " + process_.errorString().toStdString() + ">";
            }
        }
        return process_.readLine().trimmed().toStdString();
    }
    // The exit code once it ended by itself, -1 when it did not within the time.
    int exitCode() {
        if (!process_.waitForFinished(5000) || process_.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return process_.exitCode();
    }
    // As a crash or kill -9 would: the lock file and the socket stay behind.
    void killHard() {
        process_.kill();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
};

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        lockPath = dir.filePath(QStringLiteral("quenzo.lock"));
        socketPath = dir.filePath(QStringLiteral("quenzo.socket"));
    }
    std::unique_ptr<Start> launch() { return std::make_unique<Start>(lockPath, socketPath); }

    QTemporaryDir dir;
    QString lockPath;
    QString socketPath;
};

TEST_F(SingleInstanceTest, LaterStartsHandOverToTheFirstAndExit) {
    const auto first = launch();
    ASSERT_EQ(first->nextLine(), "first");
    EXPECT_TRUE(QFileInfo::exists(lockPath));
    EXPECT_TRUE(QFileInfo::exists(socketPath));

    for (int later = 0; later < 2; ++later) {
        SCOPED_TRACE(later);
        const auto second = launch();
        EXPECT_EQ(second->nextLine(), "handed over");
        EXPECT_EQ(second->exitCode(), 0);
        EXPECT_EQ(first->nextLine(), "raised");
    }
}

TEST_F(SingleInstanceTest, AnInstanceThatDiedBlocksNoStart) {
    {
        const auto crashed = launch();
        ASSERT_EQ(crashed->nextLine(), "first");
        crashed->killHard();
    }
    ASSERT_TRUE(QFileInfo::exists(lockPath));
    ASSERT_TRUE(QFileInfo::exists(socketPath));

    // Its lock is taken over and its socket replaced: the next start is reached in turn.
    const auto next = launch();
    ASSERT_EQ(next->nextLine(), "first");
    const auto later = launch();
    EXPECT_EQ(later->nextLine(), "handed over");
    EXPECT_EQ(later->exitCode(), 0);
    EXPECT_EQ(next->nextLine(), "raised");
}

TEST_F(SingleInstanceTest, WithoutALockThatCanBeMadeTheStartRunsUnguarded) {
    QFile notAFolder(dir.filePath(QStringLiteral("data")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    for (const QString& lock :
         {QString(), notAFolder.fileName() + QStringLiteral("/quenzo.lock")}) {
        SCOPED_TRACE(lock.toStdString());
        Start start(lock, socketPath);
        EXPECT_EQ(start.nextLine(), "unguarded");
    }
}

TEST_F(SingleInstanceTest, AnInstanceThatCannotBeReachedStillKeepsALaterStartOut) {
    // Longer than a socket address holds: the first runs without a socket.
    const QString tooLong = dir.filePath(QString(SingleInstance::maxSocketPathBytes(), u's'));
    EXPECT_EQ(SingleInstance::maxSocketPathBytes(), 107);
    Start first(lockPath, tooLong);
    ASSERT_EQ(first.nextLine(), "first");

    QElapsedTimer clock;
    clock.start();
    Start later(lockPath, tooLong);
    EXPECT_EQ(later.nextLine(), "unanswered");
    EXPECT_EQ(later.exitCode(), 1);
    // It tried for about a second.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 4000);
}

} // namespace
