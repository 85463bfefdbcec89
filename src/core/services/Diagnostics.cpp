/*
 * Writes whole lines to standard output from any thread, behind an atomic switch that is tested
 * before the text is converted.
 */
#include "services/Diagnostics.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace quenzo {

namespace {
std::atomic<bool> enabled{true};
std::mutex outputMutex;
} // namespace

void diag(const QString& line) {
    if (!enabled.load(std::memory_order_relaxed)) {
        return;
    }
    const QByteArray bytes = line.toUtf8();
    // Text, newline and flush share one lock, so lines from two threads cannot mix.
    std::lock_guard lock(outputMutex);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setDiagnosticsEnabled(bool on) { enabled.store(on, std::memory_order_relaxed); }

bool diagnosticsEnabled() { return enabled.load(std::memory_order_relaxed); }

} // namespace quenzo
