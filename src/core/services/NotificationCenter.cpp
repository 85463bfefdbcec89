/*
 * Keeps observers in one list in the order they were added and calls those whose name matches a
 * post.
 */
#include "services/NotificationCenter.h"

#include <QObject>
#include <QPointer>

namespace quenzo {

struct NotificationCenter::Entry {
    QString name;
    bool hasContext = false;
    QPointer<QObject> context;
    Observer observer;
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const QString& name, QObject* context, Observer observer) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    // Kept apart from the pointer because a QPointer to a destroyed object reads null, just like
    // one that never had a context.
    entry->hasContext = context != nullptr;
    entry->context = context;
    entry->observer = std::move(observer);
    entries_.push_back(std::move(entry));
}

void NotificationCenter::post(const QString& name) {
    // Observers may add observers or post again; walk a snapshot.
    const auto snapshot = entries_;
    for (const auto& entry : snapshot) {
        // The context is tested just before each call, since an earlier observer of the same post
        // may have destroyed it.
        if (entry->name != name || (entry->hasContext && entry->context.isNull())) {
            continue;
        }
        entry->observer();
    }
    std::erase_if(entries_, [](const auto& e) { return e->hasContext && e->context.isNull(); });
}

void NotificationCenter::removeAllObservers() { entries_.clear(); }

} // namespace quenzo
