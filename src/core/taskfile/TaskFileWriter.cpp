#include "taskfile/TaskFileWriter.h"

#include "taskfile/DateText.h"
#include "taskfile/IntegerText.h"
#include "taskfile/NumberText.h"
#include "taskfile/TaskFileFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quenzo {

namespace {

// Bytes are written out once this many have gathered, so that the file is never held whole.
constexpr qsizetype flushBytes = 64 * 1024;

// The UTF-8 of one character at text[i] (two units for a pair of surrogates, a lone surrogate
// becoming U+FFFD), the separators in their full-width forms. Returns the index after it.
qsizetype encodeOne(const char16_t* text, qsizetype i, qsizetype size, char*& out) {
    char32_t code = text[i++];
    if (code == TaskFileFormat::separatorFieldsFile.unicode()) {
        code = TaskFileFormat::fieldsSeparatorInText.unicode();
    } else if (code == TaskFileFormat::separatorRowsFile.unicode()) {
        code = TaskFileFormat::rowsSeparatorInText.unicode();
    } else if (code >= 0xD800 && code <= 0xDFFF) {
        if (code <= 0xDBFF && i < size && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i++] - 0xDC00);
        } else {
            code = 0xFFFD;
        }
    }
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return i;
}

bool plainAscii(char16_t c) {
    return c < 0x80 && c != TaskFileFormat::separatorFieldsFile.unicode() &&
           c != TaskFileFormat::separatorRowsFile.unicode();
}

#if defined(__SSE2__)
// Whether eight characters are all plain ASCII other than the separators.
bool plainBlock(__m128i block) {
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i fields = _mm_set1_epi16(static_cast<short>(u'|'));
    const __m128i rows = _mm_set1_epi16(static_cast<short>(u'^'));
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, fields), _mm_cmpeq_epi16(block, rows)),
                     _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(block, high), _mm_setzero_si128()),
                                   _mm_set1_epi32(-1)));
    return _mm_movemask_epi8(special) == 0;
}
#endif

// Writes a text field; needs room for three bytes a UTF-16 unit.
char* writeText(const QString& text, char* out) {
    const char16_t* const chars = QStringView(text).utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight characters at once while they are plain ASCII, one byte each.
    char* const begin = out;
    bool oneToOne = true;
    while (i + 8 <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        if (plainBlock(block)) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(block, block));
            out += 8;
            i += 8;
            continue;
        }
        oneToOne = false;
        const qsizetype blockEnd = i + 8;
        while (i < blockEnd) {
            i = plainAscii(chars[i]) ? (*out++ = static_cast<char>(chars[i]), i + 1)
                                     : encodeOne(chars, i, size, out);
        }
    }
    // The last few characters as the last eight, overlapping what is written already.
    if (i < size && oneToOne && size >= 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + size - 8));
        if (plainBlock(block)) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(begin + size - 8),
                             _mm_packus_epi16(block, block));
            return begin + size;
        }
    }
#endif
    while (i < size) {
        i = plainAscii(chars[i]) ? (*out++ = static_cast<char>(chars[i]), i + 1)
                                 : encodeOne(chars, i, size, out);
    }
    return out;
}

char* writeInteger(qint64 value, char* out) {
    return out + IntegerText::format(value, out);
}

// The UTF-8 of the records, built in a buffer that keeps its room between records.
class RecordBytes {
public:
    const char* data() const { return bytes_.constData(); }
    qsizetype size() const { return used_; }
    void clear() { used_ = 0; }
    QByteArray take() {
        bytes_.truncate(used_);
        used_ = 0;
        return std::move(bytes_);
    }

    void appendRecord(const task& t, bool heldInverted);

private:
    // Room for `n` more bytes.
    char* room(qsizetype n) {
        if (used_ + n > bytes_.size()) {
            bytes_.resize(std::max(bytes_.size() * 2, used_ + n + flushBytes));
        }
        return bytes_.data() + used_;
    }
    char* writeDate(const QDateTime& dateTime, char* out);
    char* writeNumber(double value, char* out);

    struct DayText {
        qint64 julianDay = std::numeric_limits<qint64>::min();
        char text[DateText::length];
    };
    static constexpr size_t dayCount = 1024;

    struct NumberSlot {
        quint64 bits = 0;
        int length = 0; // none yet
        char text[NumberText::maxLength + 2];
    };
    static constexpr size_t numberCount = 256;

    QByteArray bytes_;
    qsizetype used_ = 0;
    std::vector<DayText> days_ = std::vector<DayText>(dayCount);
    std::vector<NumberSlot> numbers_ = std::vector<NumberSlot>(numberCount);
};

char* RecordBytes::writeNumber(double value, char* out) {
    // Colours repeat from task to task: the texts of recent components are kept by their bits.
    const quint64 bits = std::bit_cast<quint64>(value);
    NumberSlot& known = numbers_[(bits ^ (bits >> 29) ^ (bits >> 47)) % numberCount];
    if (known.length == 0 || known.bits != bits) {
        known.length = NumberText::format(value, known.text);
        known.bits = bits;
    }
    return std::copy(known.text, known.text + known.length, out);
}

char* RecordBytes::writeDate(const QDateTime& dateTime, char* out) {
    // A task without a valid date would be skipped when read back; it keeps today instead.
    const QDate day = dateTime.isValid() ? DateText::localDay(dateTime) : QDate::currentDate();
    // Many tasks share a day: its text is kept by the day's number.
    const qint64 julianDay = day.toJulianDay();
    DayText& known = days_[static_cast<size_t>(julianDay) % dayCount];
    if (known.julianDay != julianDay) {
        char16_t text[DateText::length];
        DateText::format(day, text);
        std::transform(std::begin(text), std::end(text), known.text,
                       [](char16_t c) { return static_cast<char>(c); });
        known.julianDay = julianDay;
    }
    return std::copy(std::begin(known.text), std::end(known.text), out);
}

void RecordBytes::appendRecord(const task& t, bool heldInverted) {
    // One check for room per record: the longest texts the fixed fields can take, and three
    // bytes a UTF-16 unit of the texts.
    constexpr qsizetype fixed = 2 * DateText::length + 4 * (NumberText::maxLength + 2) +
                                6 * IntegerText::maxLength + 5 + 20;
    const qsizetype texts = t.name.size() + t.desc.size() + t.statusName.size() +
                            t.priorityName.size() + t.key.size() + t.client.size() +
                            t.teamMember.size();
    char* out = room(fixed + 3 * texts);
    const char* const start = out;

    const TaskColor stored = t.color.stored(heldInverted);
    out = writeDate(t.date, out);
    *out++ = '|';
    out = writeText(t.name, out);
    *out++ = '|';
    out = writeText(t.desc, out);
    *out++ = '|';
    out = writeNumber(stored.red, out);
    *out++ = '|';
    out = writeNumber(stored.green, out);
    *out++ = '|';
    out = writeNumber(stored.blue, out);
    *out++ = '|';
    out = writeNumber(stored.alpha, out);
    *out++ = '|';
    out = writeDate(t.due, out);
    *out++ = '|';
    out = writeInteger(t.status, out);
    *out++ = '|';
    out = writeInteger(t.priority, out);
    *out++ = '|';
    out = writeText(t.statusName, out);
    *out++ = '|';
    out = writeText(t.priorityName, out);
    *out++ = '|';
    out = writeText(t.key, out);
    *out++ = '|';
    const std::string_view hidden = t.hidden ? "true" : "false";
    out = std::copy(hidden.begin(), hidden.end(), out);
    *out++ = '|';
    out = writeInteger(t.startHour, out);
    *out++ = '|';
    out = writeInteger(t.startMin, out);
    *out++ = '|';
    out = writeInteger(t.endHour, out);
    *out++ = '|';
    out = writeInteger(t.endMin, out);
    *out++ = '|';
    out = writeText(t.client, out);
    *out++ = '|';
    out = writeText(t.teamMember, out);
    *out++ = '^';
    used_ += out - start;
}

bool syncFolder(const QString& folder, QString* error) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // A folder that cannot be opened for reading can still be written to; nothing to sync.
        return true;
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced) {
        *error = QStringLiteral("the folder \"%1\" could not be synced (%2)")
                     .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(fd);
    return synced;
}

} // namespace

QByteArray TaskFileWriter::format(const QList<task>& tasks, bool heldInverted) {
    RecordBytes records;
    for (const task& t : tasks) {
        records.appendRecord(t, heldInverted);
    }
    return records.take();
}

bool TaskFileWriter::saveToFile(const QString& path, const QList<task>& tasks, bool heldInverted,
                                QString* error, qint64* written) {
    const QFileInfo info(path);
    // Through a symbolic link the file it points to is replaced, as a write in place would.
    QString targetPath = info.absoluteFilePath();
    if (info.isSymLink()) {
        targetPath = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    }
    const QFileInfo target(targetPath);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("the folder \"%1\" could not be created").arg(folder);
        return false;
    }
    if (target.isDir()) {
        *error = QStringLiteral("\"%1\" is a folder").arg(target.absoluteFilePath());
        return false;
    }

    QTemporaryFile temporary(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
    if (!temporary.open()) {
        *error = temporary.errorString();
        return false;
    }
    RecordBytes records;
    qint64 total = 0;
    bool ok = true;
    const auto flush = [&] {
        ok = ok && temporary.write(records.data(), records.size()) == records.size();
        total += records.size();
        records.clear();
    };
    for (const task& t : tasks) {
        records.appendRecord(t, heldInverted);
        if (records.size() >= flushBytes) {
            flush();
        }
    }
    flush();
    ok = ok && temporary.flush();
    if (!ok) {
        *error = temporary.errorString();
        return false;
    }
    // On the disk before the rename makes it the file: else a power cut soon after could leave
    // an empty file under the name.
    // (A file system that cannot sync answers EINVAL: there is nothing more to do on it.)
    if (::fdatasync(temporary.handle()) != 0 && errno != EINVAL) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    temporary.close();
    temporary.setPermissions(target.exists() ? target.permissions()
                                             : QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadGroup | QFile::ReadOther);

    std::error_code renameError;
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(),
                            renameError);
    if (renameError) {
        *error = QString::fromStdString(renameError.message());
        return false;
    }
    temporary.setAutoRemove(false);
    // The rename itself lasts only once the folder is on the disk.
    if (!syncFolder(folder, error)) {
        return false;
    }
    if (written) {
        *written = total;
    }
    return true;
}

} // namespace quenzo
