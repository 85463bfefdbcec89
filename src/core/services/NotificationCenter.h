#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace quenzo {

// The names of the notifications the windows exchange.
namespace Notification {
inline const QString reload = QStringLiteral("reload");
inline const QString update = QStringLiteral("update");
inline const QString appearanceChanged = QStringLiteral("AppleInterfaceThemeChangedNotification");
// Stored data of one kind has just been destroyed: open panes drop what they hold of it.
inline const QString destroyedNotes = QStringLiteral("destroyedNotes");
inline const QString destroyedWhiteboard = QStringLiteral("destroyedWhiteboard");
inline const QString destroyedClients = QStringLiteral("destroyedClients");
inline const QString destroyedTeamMembers = QStringLiteral("destroyedTeamMembers");
} // namespace Notification

// Named notifications with no object. Used on the main thread only: a post runs every observer
// of the name, in the order they were added, before it returns. Work on other threads hands its
// posts to the main thread through MainQueue.
class NotificationCenter {
public:
    using Observer = std::function<void()>;

    static NotificationCenter& defaultCenter();

    // `context` (optional) ties the observer to an object: it is dropped when that object goes.
    void addObserver(const QString& name, QObject* context, Observer observer);
    void post(const QString& name);
    // Drops every observer; tests start each case clean.
    void removeAllObservers();

private:
    struct Entry;
    std::vector<std::shared_ptr<Entry>> entries_;
};

} // namespace quenzo
