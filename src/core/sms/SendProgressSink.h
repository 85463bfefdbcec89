#pragma once

#include "sms/SendProgress.h"

namespace quenzo::sms {

// How a window follows the send runs of a SendRunController, which outlives every window.
//
// The window attaches itself when it is shown and detaches when it closes; at most one sink is
// attached, a newer one replaces the older. Everything happens on the main thread:
// - attach during a run: showProgress() is called at once with the run's state (`running`
//   true), so a new window, or one shown again, shows the bar and text and keeps its three send
//   buttons disabled. Attached while no run goes on, nothing is called: the window applies its
//   own enabling rule.
// - every change the controller makes (the reset before a schedule's confirmation, the start
//   with "Sending...", each progress update) calls showProgress() with the whole new state.
// - the run's completion calls showProgress() with `running` false and the final text: the
//   window enables all three send buttons. The error dialog, when due, comes after it.
// - detach: the run goes on; its completion and its error dialog come all the same.
//
//   class Pane : public QWidget, public sms::SendProgressSink {
//       void showEvent(QShowEvent*) override { runs.attach(*this); ... }
//       void closeEvent(QCloseEvent*) override { runs.detach(*this); ... }
//       void showProgress(const sms::SendProgress& p) override { ... bar, text, buttons ... }
//   };
class SendProgressSink {
public:
    virtual ~SendProgressSink() = default;
    virtual void showProgress(const SendProgress& progress) = 0;
};

} // namespace quenzo::sms
