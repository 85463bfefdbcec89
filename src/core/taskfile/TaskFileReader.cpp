#include "taskfile/TaskFileReader.h"

#include <QFileInfo>
#include <algorithm>
#include <string_view>

namespace quenzo {

namespace {

// Blocks of about this size stay in the processor's cache.
constexpr qsizetype blockBytes = 64 * 1024;

} // namespace

TaskFileReader::TaskFileReader(const QString& path)
    : file_(path) {}

TaskFileReader::State TaskFileReader::open() {
    if (file_.fileName().isEmpty() || !QFileInfo::exists(file_.fileName())) {
        return State::Missing;
    }
    if (!file_.open(QIODevice::ReadOnly)) {
        failed_ = true;
        return State::Unreadable;
    }
    return State::Open;
}

QString TaskFileReader::error() const {
    if (QFileInfo(file_.fileName()).isDir()) {
        return QStringLiteral("it is a folder");
    }
    return file_.errorString();
}

qsizetype TaskFileReader::countRecords() {
    QByteArray chunk(blockBytes, Qt::Uninitialized);
    qsizetype rows = 0;
    qsizetype fields = 0;
    for (;;) {
        const qint64 got = file_.read(chunk.data(), chunk.size());
        if (got < 0) {
            failed_ = true;
            return -1;
        }
        if (got == 0) {
            break;
        }
        rows += std::count(chunk.constData(), chunk.constData() + got, '^');
        fields += std::count(chunk.constData(), chunk.constData() + got, '|');
    }
    if (!file_.seek(0)) {
        failed_ = true;
        return -1;
    }
    // A usable record has at least eleven "|" besides its "^".
    return std::min(rows, fields / 11);
}

bool TaskFileReader::fill() {
    // Keep what is left of the last block at the front, and make room for one more.
    if (start_ > 0) {
        std::copy(buffer_.constData() + start_, buffer_.constData() + end_, buffer_.data());
        end_ -= start_;
        start_ = 0;
    }
    if (buffer_.size() - end_ < blockBytes) {
        buffer_.resize(end_ + blockBytes);
    }
    const qint64 got = file_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0) {
        failed_ = true;
        return false;
    }
    atEnd_ = got == 0;
    end_ += got;
    return true;
}

bool TaskFileReader::next(QByteArrayView& block) {
    if (failed_ || !file_.isOpen()) {
        return false;
    }
    qsizetype searched = start_;
    for (;;) {
        const std::string_view unread(buffer_.constData() + searched,
                                      static_cast<size_t>(end_ - searched));
        const size_t last = unread.rfind('^');
        if (last != std::string_view::npos) {
            const qsizetype cut = searched + qsizetype(last) + 1;
            block = QByteArrayView(buffer_.constData() + start_, cut - start_);
            start_ = cut;
            return true;
        }
        if (atEnd_) {
            if (start_ == end_) {
                return false;
            }
            block = QByteArrayView(buffer_.constData() + start_, end_ - start_);
            start_ = end_;
            return true;
        }
        // No "^" in what is unread yet: read on. Only the new bytes need searching.
        const qsizetype kept = end_ - start_;
        if (!fill()) {
            return false;
        }
        searched = kept;
    }
}

} // namespace quenzo
