#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace quenzo {

// Reads a task file in blocks of whole records, so that the file is never held whole: each
// block ends just after a "^" (a record longer than a block comes whole), the last one with
// whatever follows the last "^".
class TaskFileReader {
public:
    enum class State {
        Missing,    // no file: an empty task list
        Open,       // ready to read
        Unreadable, // the file exists but cannot be read; error() says why
    };

    explicit TaskFileReader(const QString& path);

    State open();

    // At most how many usable records the file holds, found by reading it through once; the
    // next block is then the first again. -1 when the file could not be read.
    qsizetype countRecords();

    // The next block, valid until the next call. False at the end, or when the file could not be
    // read (then failed()).
    bool next(QByteArrayView& block);

    bool failed() const { return failed_; }
    QString error() const;

private:
    bool fill();

    QFile file_;
    QByteArray buffer_;
    qsizetype start_ = 0;
    qsizetype end_ = 0;
    bool atEnd_ = false;
    bool failed_ = false;
};

} // namespace quenzo
