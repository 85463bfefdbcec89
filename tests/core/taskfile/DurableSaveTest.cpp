// A save must survive a power cut: the new file's data reaches the disk before the rename makes
// it the task file, and the folder's new entry after it; a process killed at any moment leaves
// the old file or the new one, whole.
#include "TaskFileTestSupport.h"
#include "taskfile/TaskFileWriter.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The file calls of this process that order data on the disk, while recording is on: these
// definitions stand in front of the C library's, which they call.
struct FileCall {
    std::string what; // "fdatasync", "fsync" or "rename"
    std::string path; // the file synced, or the name renamed to
    std::string from; // the name renamed from
    // The file synced or renamed: a file made without a name has none to compare.
    ino_t inode = 0;
};

std::mutex callsMutex;
std::vector<FileCall>* recordedCalls = nullptr;

ino_t inodeOf(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 ? status.st_ino : 0;
}

ino_t inodeOf(const char* path) {
    struct stat status {};
    return stat(path, &status) == 0 ? status.st_ino : 0;
}

std::string pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t size = readlink(link, target, sizeof target);
    return size > 0 ? std::string(target, static_cast<size_t>(size)) : std::string();
}

void record(FileCall call) {
    const std::lock_guard lock(callsMutex);
    if (recordedCalls) {
        recordedCalls->push_back(std::move(call));
    }
}

template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    record({"fdatasync", pathOf(fd), {}, inodeOf(fd)});
    return real(fd);
}

extern "C" int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    record({"fsync", pathOf(fd), {}, inodeOf(fd)});
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    record({"rename", to, from, inodeOf(from)});
    return real(from, to);
}

namespace {

using namespace quenzo;
using namespace quenzo::test;

QList<task> tasks(int count) {
    QList<task> list;
    for (int i = 0; i < count; ++i) {
        list.append(task{.key = QStringLiteral("KEY-%1").arg(i),
                         .date = QDateTime(QDate(2026, 12, 7), QTime(12, 0)),
                         .name = QStringLiteral("Task %1").arg(i),
                         .desc = QString(200, u'd'),
                         .color = TaskColor::white(),
                         .due = QDateTime(QDate(2026, 12, 9), QTime(12, 0)),
                         .startHour = 8,
                         .startMin = 0,
                         .endHour = 17,
                         .endMin = 0});
    }
    return list;
}

class DurableSaveTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("quvixlist.txt"));
    }

    // The file calls of one save.
    std::vector<FileCall> recordSave(const QList<task>& list) {
        std::vector<FileCall> calls;
        {
            const std::lock_guard lock(callsMutex);
            recordedCalls = &calls;
        }
        QString error;
        const bool saved = TaskFileWriter::saveToFile(path, list, false, &error);
        {
            const std::lock_guard lock(callsMutex);
            recordedCalls = nullptr;
        }
        EXPECT_TRUE(saved) << error.toStdString();
        return calls;
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(DurableSaveTest, TheDataIsSyncedBeforeTheRenameAndTheFolderAfterIt) {
    const std::string file = QFileInfo(path).absoluteFilePath().toStdString();
    const std::string folder = QFileInfo(dir.path()).canonicalFilePath().toStdString();
    // A first save makes the file; a second replaces it.
    for (const int count : {3, 5}) {
        SCOPED_TRACE(count);
        const std::vector<FileCall> calls = recordSave(tasks(count));
        const auto find = [&](const char* what, auto matches) {
            for (size_t i = 0; i < calls.size(); ++i) {
                if (calls[i].what == what && matches(calls[i])) {
                    return static_cast<int>(i);
                }
            }
            return -1;
        };
        const int renamed = find("rename", [&](const FileCall& c) { return c.path == file; });
        ASSERT_GE(renamed, 0);
        const std::string temporary = calls[renamed].from;
        EXPECT_EQ(temporary.rfind(file + '.', 0), 0u) << temporary;
        // Written without a name, the temporary file is known by its inode.
        const ino_t written = calls[renamed].inode;
        const int dataSynced =
            find("fdatasync", [&](const FileCall& c) { return c.inode == written; });
        const int folderSynced = find("fsync", [&](const FileCall& c) { return c.path == folder; });
        EXPECT_GE(dataSynced, 0);
        EXPECT_LT(dataSynced, renamed);
        EXPECT_GT(folderSynced, renamed);
        EXPECT_EQ(fileBytes(path).count('^'), count);
    }
}

TEST_F(DurableSaveTest, AKilledSaveLeavesTheOldFileOrTheNewOneWhole) {
    const QList<task> odd = tasks(7);
    const QList<task> even = tasks(40);
    const QByteArray oddBytes = TaskFileWriter::format(odd, false);
    const QByteArray evenBytes = TaskFileWriter::format(even, false);
    QString error;
    ASSERT_TRUE(TaskFileWriter::saveToFile(path, even, false, &error));

    // Each child saves 1000 times, the lists taking turns; all but the last are killed midway.
    constexpr int rounds = 8;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int save = 1; save <= 1000; ++save) {
                QString ignored;
                if (!TaskFileWriter::saveToFile(path, save % 2 ? odd : even, false, &ignored)) {
                    _exit(1);
                }
            }
            _exit(0);
        }
        const bool kill = round < rounds - 1;
        if (kill) {
            usleep(QRandomGenerator::global()->bounded(1000, 60000));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!kill) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else if (WIFEXITED(status)) {
            // A fast disk: the child finished before the kill.
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        const QByteArray now = fileBytes(path);
        EXPECT_TRUE(now == oddBytes || now == evenBytes) << now.size() << " bytes";
    }
    // The last child saved 1000 times to the end: the even list last.
    EXPECT_EQ(fileBytes(path), evenBytes);
}

} // namespace
