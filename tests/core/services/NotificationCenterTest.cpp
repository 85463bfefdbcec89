/*
 * Exercises the shared NotificationCenter: which observers a post reaches, in what order, how long
 * they stay, and what a post does when its observers add or post in turn. Each observer appends to
 * the fixture's `calls`, so the list shows both who ran and when.
 */
#include "services/NotificationCenter.h"

#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

using namespace quenzo;

namespace {
class Notifications : public testing::Test {
protected:
    // The observers capture this fixture, while the center is shared between tests; one left
    // behind would write to a destroyed `calls` at a later post.
    void TearDown() override { center.removeAllObservers(); }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    QStringList calls;
};
} // namespace

TEST_F(Notifications, APostRunsTheObserversOfItsNameInTheOrderAdded) {
    center.addObserver(Notification::reload, nullptr, [this] { calls << "first reload"; });
    center.addObserver(Notification::update, nullptr, [this] { calls << "update"; });
    center.addObserver(Notification::reload, nullptr, [this] { calls << "second reload"; });

    center.post(Notification::reload);
    EXPECT_EQ(calls, QStringList({"first reload", "second reload"}));
    center.post("something else");
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(Notifications, AnObserverGoesWithTheObjectItBelongsTo) {
    auto window = std::make_unique<QObject>();
    center.addObserver(Notification::update, window.get(), [this] { calls << "window"; });
    center.addObserver(Notification::update, nullptr, [this] { calls << "free"; });

    center.post(Notification::update);
    window.reset();
    center.post(Notification::update);
    EXPECT_EQ(calls, QStringList({"window", "free", "free"}));
}

TEST_F(Notifications, ObserversMayPostAndAddWhileAPostRuns) {
    center.addObserver(Notification::reload, nullptr, [this] {
        calls << "reload";
        center.addObserver(Notification::reload, nullptr, [this] { calls << "added"; });
        center.post(Notification::update);
    });
    center.addObserver(Notification::update, nullptr, [this] { calls << "update"; });

    center.post(Notification::reload);
    // The post of `update` ran inside the first post, but the observer added meanwhile did not:
    // "added" is missing.
    EXPECT_EQ(calls, QStringList({"reload", "update"}));
}
