/*
 * Asks once, then deletes the chosen kinds of data in turn: files first, then database rows,
 * settings and last the cloud records. Each step before the cloud reports through `outcome` into a
 * shared Run, where a failure clears `success` but stops nothing. Run::finish() closes the run
 * with the success report, the reload notice and the caller's callback. Without the cloud it is
 * called before run() returns, otherwise from the cloud delete's completion.
 */
#include "panes/DestroySequence.h"

#include "model/TaskManager.h"
#include "model/UIUtil.h"
#include "panes/PaneFiles.h"
#include "services/NotificationCenter.h"
#include "services/ObjectStore.h"
#include "taskfile/TaskFile.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <optional>

namespace quenzo {

const QString DestroySequence::question =
    QStringLiteral("The following selected data will be destroyed and will not be able to be "
                   "recovered. Are you sure you want to delete ?");
const QString DestroySequence::successText =
    QStringLiteral("All Selected Records Deleted Successfully!");

bool DestroyChoice::any() const {
    return dTask || dNotes || dWhiteboard || dClients || dTeamMembers || dSettings || dICloud;
}

namespace {

// Why the file is still there; nothing when it is gone, also when it was never there.
std::optional<QString> removeFile(const QString& path) {
    // A missing folder counts as a failure, not as a file already gone, so the kind is not
    // announced as destroyed.
    if (path.isEmpty()) {
        return QStringLiteral("The documents folder could not be found.");
    }
    QFile file(path);
    // Deletes first and asks questions afterwards. remove() also fails for a file that was never
    // there, which the check below tells apart from a real failure.
    if (file.remove()) {
        return std::nullopt;
    }
    const QFileInfo info(path);
    // exists() follows links and is false for a link whose target is missing. The second test
    // catches that case, where the link itself is still in the folder.
    if (!info.exists() && !info.isSymLink()) {
        return std::nullopt;
    }
    return file.errorString();
}

// Removes one file; on failure tells the user under `heading`. True when the file is gone.
bool destroyFile(const QString& heading, const QString& path) {
    const std::optional<QString> why = removeFile(path);
    if (why) {
        uiUtil().dialogOK(heading + path + u'\n' + *why);
    }
    return !why;
}

// Hands the whole entity to one batch delete. The dialog shows the store's own description of the
// error, and true means that no error came back.
bool destroyRows(const QString& entityName, const QString& heading, ObjectContext& context) {
    const std::optional<StoreError> error = context.executeBatchDelete(entityName);
    if (error) {
        uiUtil().dialogOK(heading + u'\n' + error->localizedDescription);
    }
    return !error;
}

// The nine gateway settings back to their first values; the delay to one second.
bool resetSettings() {
    TaskManager& manager = tskMgr();
    // Only removing the secret reports a result, so it alone decides success. The other settings
    // are reset even when it fails, and the dialog waits until they are done.
    const bool secretRemoved = manager.setTwilioSecret(QString());
    manager.setTwilioSID(QString());
    manager.setTwilioSendingPhoneNo(QString());
    manager.setNotification(false);
    manager.setMessageTitle(QString());
    manager.setTestOhoneNo(QString());
    manager.setOverwrite(false);
    manager.setMessageFooter(QString());
    manager.setDelay(1000);
    if (!secretRemoved) {
        uiUtil().dialogOK(QStringLiteral("Error Deleting Settings") + u'\n' +
                          QStringLiteral("The gateway secret could not be removed from the "
                                         "keyring."));
    }
    return secretRemoved;
}

void announce(const QString& name) {
    NotificationCenter::defaultCenter().post(name);
}

// The state of one confirmed run. `success` starts true and can only turn false, so a later good
// step never hides an earlier failure.
struct Run {
    bool success = true;
    bool reload = false;
    std::function<void()> finished;

    // The order matters: the success dialog comes first, then "reload", and the caller's callback
    // last, when the run has nothing left to do. "reload" goes out whenever tasks were chosen,
    // whether or not their file could be deleted.
    void finish() {
        if (success) {
            uiUtil().dialogOK(DestroySequence::successText);
        }
        if (reload) {
            announce(Notification::reload);
        }
        if (finished) {
            finished();
        }
    }
};

} // namespace

QString DestroySequence::list(const DestroyChoice& choice) {
    QString text;
    // The pieces stand in the order in which run() works, so the question names the kinds as they
    // will go. Keep the two in step when adding a kind.
    const std::pair<bool, const char*> pieces[] = {{choice.dTask, "\nTasks"},
                                                   {choice.dNotes, "\nNotes"},
                                                   {choice.dWhiteboard, "\nWhiteboard"},
                                                   {choice.dClients, "\nClients"},
                                                   {choice.dTeamMembers, "\nTeamMembers"},
                                                   {choice.dSettings, "\nSettings"},
                                                   {choice.dICloud, "\niCloud"}};
    for (const auto& [chosen, piece] : pieces) {
        if (chosen) {
            text += QLatin1String(piece);
        }
    }
    return text;
}

bool DestroySequence::run(const DestroyChoice& choice, ObjectContext& context,
                          std::function<void()> finished) {
    if (!choice.any()) {
        return false;
    }
    if (!uiUtil().dialogYesNo(question, list(choice))) {
        if (finished) {
            finished();
        }
        // True although nothing was destroyed: the result says that a question was asked, not that
        // data is gone.
        return true;
    }
    // Shared because the cloud completion may come after run() has returned; the copy it captures
    // keeps the state and the callback alive until then.
    auto run = std::make_shared<Run>();
    run->reload = choice.dTask;
    run->finished = std::move(finished);
    // A kind that is gone is announced at once; one that survived keeps its panes as they are.
    const auto outcome = [&run](bool destroyed, const QString& notification) {
        if (!destroyed) {
            run->success = false;
        } else if (!notification.isEmpty()) {
            // Tasks and settings pass an empty name and are not announced here; for tasks "reload"
            // follows at the end.
            announce(notification);
        }
    };

    if (choice.dTask) {
        const bool removed =
            destroyFile(QStringLiteral("Error Deleting Tasks File:"), TaskFile::defaultPath());
        // When the file could not be deleted, the tasks in memory are left alone as well.
        if (removed) {
            // Emptied in memory now, so nothing writes the old tasks back before "reload".
            tskMgr().removeAll();
        }
        outcome(removed, QString());
    }
    if (choice.dNotes) {
        outcome(destroyFile(QStringLiteral("Error Deleting Notes File:"), notesFilePath()),
                Notification::destroyedNotes);
    }
    if (choice.dWhiteboard) {
        outcome(
            destroyFile(QStringLiteral("Error Deleting Whiteboard File:"), whiteboardFilePath()),
            Notification::destroyedWhiteboard);
    }
    if (choice.dClients) {
        outcome(destroyRows(QStringLiteral("Clients"),
                            QStringLiteral("Error Deleting Clients Records"), context),
                Notification::destroyedClients);
    }
    if (choice.dTeamMembers) {
        outcome(destroyRows(QStringLiteral("TeamMembers"),
                            QStringLiteral("Error Deleting Team Members Records"), context),
                Notification::destroyedTeamMembers);
    }
    if (choice.dSettings) {
        outcome(resetSettings(), QString());
    }
    // With no cloud step everything is already done, so `finished` has run by the time the caller
    // sees true.
    if (!choice.dICloud) {
        run->finish();
        return true;
    }
    // The completion comes in every case, false also when the delete could not even start.
    tskMgr().deleteAllTasksToCloud(
        [run](bool ok) {
            // Both must hold: if the notes file could not be deleted, a successful cloud delete
            // still ends without the success report.
            run->success = run->success && ok;
            run->finish();
        },
        true);
    return true;
}

} // namespace quenzo
