#pragma once

#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringView>
#include <QVarLengthArray>

namespace quenzo {

// The text of a task file's blocks of bytes: UTF-8, a byte-order mark at the very start dropped.
// Bad or cut-off byte sequences make the bytes undecodable rather than being replaced.
class TaskFileDecoder {
public:
    TaskFileDecoder();

    // The text of the next block, valid until the next call. Blocks start and end at "^" (or at
    // the file's start and end), so no character spans two. False when the block is not UTF-8.
    bool decode(QByteArrayView block, QStringView& text);

private:
    QStringDecoder decoder_;
    QVarLengthArray<QChar, 1> buffer_;
    bool first_ = true;
};

} // namespace quenzo
