/*
 * Maps a field count to the fields to use; members an initializer leaves out stay false, so 14
 * fields give key and hidden only.
 */
#include "taskfile/TaskFileLayout.h"

#include "taskfile/TaskFileFormat.h"

namespace quenzo {

TaskFileLayout TaskFileLayout::forFieldCount(qsizetype n) {
    if (n == TaskFileFormat::currentFields) {
        return {.key = true, .hidden = true, .times = true, .people = true};
    }
    // With 16 fields, times is true although fields 16 and 17 are missing.
    if (n >= 15 && n < TaskFileFormat::currentFields) {
        return {.key = true, .hidden = true, .times = true, .people = false};
    }
    if (n == 14) {
        return {.key = true, .hidden = true};
    }
    if (n == 13) {
        return {.key = true};
    }
    return {};
}

} // namespace quenzo
