#pragma once

#include <QString>

namespace quenzo {

// The whole text of a task file, and whether there was one to read.
struct TaskFileReadResult {
    enum class State {
        Missing,     // no file: an empty task list
        Read,        // `text` holds the whole file
        Unreadable,  // the file exists but could not be read; `error` says why
        Undecodable, // the file is not UTF-8 text
    };
    State state = State::Missing;
    QString text;
    QString error;
};

class TaskFileReader {
public:
    // Reads the whole file as UTF-8 (a leading byte-order mark is dropped). Bad or cut-off byte
    // sequences make the file undecodable rather than being replaced.
    static TaskFileReadResult readFromFile(const QString& path);
};

} // namespace quenzo
