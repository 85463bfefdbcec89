#pragma once

#include <QString>

namespace quenzo::sms {

// What the sending pane shows of the send runs: the progress bar's range and value, whether it
// is animated, the status text, and whether a run goes on (the send buttons are disabled then).
// The range is the run's own; a range of 0..0 or a value below the minimum are possible and left
// to the window to show sensibly.
struct SendProgress {
    int minimum = 0;
    int maximum = 0;
    int value = 0;
    bool animating = false;
    QString sendingInfo;
    bool running = false;

    friend bool operator==(const SendProgress&, const SendProgress&) = default;
};

} // namespace quenzo::sms
