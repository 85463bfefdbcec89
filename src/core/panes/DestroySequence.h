#pragma once

#include <QString>
#include <functional>

namespace quenzo {

class ObjectContext;

// Which kinds of stored data one run destroys, in the order they go.
struct DestroyChoice {
    bool dTask = false;
    bool dNotes = false;
    bool dWhiteboard = false;
    bool dClients = false;
    bool dTeamMembers = false;
    bool dSettings = false;
    bool dICloud = false;

    bool any() const;
};

// One run of the destroy pane: asks once for confirmation, then destroys the chosen kinds in
// their fixed order. Each failed step is reported in a dialog of its own and the next step goes
// on; the success report comes only when every chosen step succeeded. A file that is already
// gone counts as removed. Right after each kind is destroyed its notification goes out, so open
// panes drop what they hold before any later dialog lets their timers run. Main thread only.
class DestroySequence {
public:
    static const QString question;
    static const QString successText;

    // The pieces of the chosen kinds, each after a line feed: "\nTasks\nNotes".
    static QString list(const DestroyChoice& choice);

    // False, with nothing asked or destroyed, when nothing is chosen; `finished` is then not run.
    // Otherwise `finished` runs once on the main thread when the run is over: at once when the
    // answer is No, else after the success report and "reload". A run with the cloud chosen ends
    // only when every cloud answer is in (an empty cloud counts as destroyed); its report and
    // "reload" come then even if the caller has gone. The batch deletes use `context` before
    // run() returns, never later.
    static bool run(const DestroyChoice& choice, ObjectContext& context,
                    std::function<void()> finished);
};

} // namespace quenzo
