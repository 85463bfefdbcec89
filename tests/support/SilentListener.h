#pragma once

namespace quenzo::test {

// A bare socket listening on 127.0.0.1 that never accepts or answers: a connection to it is
// made by the kernel, and then nothing ever comes back.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

} // namespace quenzo::test
