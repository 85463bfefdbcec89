#include "taskfile/TaskFileDecoder.h"

namespace quenzo {

TaskFileDecoder::TaskFileDecoder()
    // Every block is decoded alone; only the file's own byte-order mark is dropped (below), not
    // a U+FEFF that starts a later block.
    : decoder_(QStringDecoder::Utf8,
               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom) {}

bool TaskFileDecoder::decode(QByteArrayView block, QStringView& text) {
    if (first_) {
        first_ = false;
        if (block.startsWith("\xEF\xBB\xBF")) {
            block = block.sliced(3);
        }
    }
    buffer_.resize(decoder_.requiredSpace(block.size()));
    const QChar* const end = decoder_.appendToBuffer(buffer_.data(), block);
    if (decoder_.hasError()) {
        return false;
    }
    text = QStringView(buffer_.data(), end - buffer_.data());
    return true;
}

} // namespace quenzo
