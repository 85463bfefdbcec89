#pragma once

namespace quenzo {

// libcurl's process-wide set-up, which is not thread-safe: make one in `main` before any thread
// starts, and keep it until every transfer has ended.
class CurlLibrary {
public:
    CurlLibrary();
    ~CurlLibrary();
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;
};

} // namespace quenzo
