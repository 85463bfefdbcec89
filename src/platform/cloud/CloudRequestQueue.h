#pragma once

#include "services/Diagnostics.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace quenzo {

// The requests that wait for a cloud store's worker thread. Callers on any thread post them; the
// worker takes them in batches, in the order they came, until the queue is stopped.
template <typename Request> class CloudRequestQueue {
public:
    // Adds a request; one posted after the stop is dropped.
    void post(Request request) {
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                waiting_.push_back(std::move(request));
                wake_.notify_one();
                return;
            }
        }
        diag(QStringLiteral("Cloud Store: request dropped (shut down)"));
    }

    // Waits for requests and takes up to `most` of them; nothing once the queue is stopped.
    std::vector<Request> take(size_t most) {
        std::vector<Request> batch;
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        while (!stopping_ && !waiting_.empty() && batch.size() < most) {
            batch.push_back(std::move(waiting_.front()));
            waiting_.pop_front();
        }
        return batch;
    }

    // Takes no more requests and drops those still waiting (their handlers are never called).
    void stop() {
        std::deque<Request> dropped;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            dropped.swap(waiting_);
            wake_.notify_all();
        }
        if (!dropped.empty()) {
            diag(
                QStringLiteral("Cloud Store: %1 requests dropped (shut down)").arg(dropped.size()));
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> waiting_;
    bool stopping_ = false;
};

} // namespace quenzo
