#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace quenzo {

// One running application per user: each instance holds the whole task list and rewrites the
// task file after every change, so two would undo each other's edits. The first start holds a
// lock file in the application data folder and listens on a local socket in the user's runtime
// folder; a later start that finds the lock held by another live process connects to that
// socket, which asks the first to show itself, and exits. A lock left by an instance that died
// is taken over, and the socket it left is replaced.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,      // this start runs; later ones reach it through activationRequested
        HandedOver, // another instance runs and was asked to show itself: exit
        Unanswered, // another instance holds the lock but could not be reached: exit
        Unguarded,  // no lock could be made here (no data folder): run without the guard
    };

    // The lock in the application data folder; empty when there is no such folder.
    static QString defaultLockPath();
    // The socket in the user's runtime folder; empty when there is none.
    static QString defaultSocketPath();
    // The longest path a local socket can be bound to (the address holds a terminating zero).
    static int maxSocketPathBytes();

    SingleInstance(QString lockPath, QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or hands over to the instance that holds it, trying for about
    // `handOverMs` (a first instance may still be starting to listen).
    Role start(int handOverMs = 1000);

    // Whether a start in this role goes on running.
    static bool runs(Role role) { return role == Role::First || role == Role::Unguarded; }

signals:
    // A later start asked this instance to show itself.
    void activationRequested();

private:
    void listen();
    bool handOver();

    QString lockPath_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace quenzo
