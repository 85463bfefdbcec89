/*
 * Decides by a lock file whether this start runs, and uses a local socket to reach the start that
 * already does. start() alternates between trying the lock and connecting to the socket until one
 * works or the time is up. The winner of the lock then listens, and each connection becomes one
 * activationRequested signal. The lock alone decides who is first; the socket carries nothing but
 * the wish to be shown, so a failure to listen does not stop the first instance.
 */
#include "platform/SingleInstance.h"

#include "services/Diagnostics.h"
#include "services/DocumentsFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <sys/un.h>

namespace quenzo {

namespace {

// How long one attempt to reach the first instance may take, and the pause between attempts.
constexpr int attemptMs = 100;

QString lockErrorText(QLockFile::LockError error) {
    switch (error) {
    case QLockFile::NoError:
        return QStringLiteral("no error");
    case QLockFile::LockFailedError:
        return QStringLiteral("held by another process");
    case QLockFile::PermissionError:
        return QStringLiteral("permission denied");
    case QLockFile::UnknownError:
        break;
    }
    return QStringLiteral("unknown error");
}

} // namespace

QString SingleInstance::defaultLockPath() {
    const QString folder = applicationDataFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/quenzo.lock");
}

QString SingleInstance::defaultSocketPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/quenzo.socket");
}

// On Linux sun_path has 108 bytes, which gives 107.
int SingleInstance::maxSocketPathBytes() {
    return static_cast<int>(sizeof(sockaddr_un::sun_path)) - 1;
}

SingleInstance::SingleInstance(QString lockPath, QString socketPath, QObject* parent)
    : QObject(parent)
    , lockPath_(std::move(lockPath))
    , socketPath_(std::move(socketPath)) {
    // Measured in encoded bytes, not characters: an "ü" takes two in UTF-8. With the path cleared
    // the lock still guards, but listen() and handOver() do nothing useful.
    if (QFile::encodeName(socketPath_).size() > maxSocketPathBytes()) {
        diag(QStringLiteral("Single Instance: socket path too long ") + socketPath_);
        socketPath_.clear();
    }
}

SingleInstance::~SingleInstance() {
    // Closed here because the members go next and lock_ releases the lock, while the server, a
    // child object, is deleted later by the QObject base. The next holder of the lock must not
    // meet the old server at the path.
    if (server_) {
        server_->close();
    }
}

SingleInstance::Role SingleInstance::start(int handOverMs) {
    if (lockPath_.isEmpty()) {
        diag(QStringLiteral("Single Instance: no data folder, running unguarded"));
        return Role::Unguarded;
    }
    // The default stale time: a lock written under another host name is freed only by age.
    lock_ = std::make_unique<QLockFile>(lockPath_);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // A lock whose process is gone is taken over here.
        if (lock_->tryLock(0)) {
            listen();
            return Role::First;
        }
        // Waiting helps only against a holder; for other errors, such as a folder without write
        // permission, the loop ends at once.
        if (lock_->error() != QLockFile::LockFailedError) {
            diag(QStringLiteral("Single Instance: cannot lock %1 (%2), running unguarded")
                     .arg(lockPath_, lockErrorText(lock_->error())));
            return Role::Unguarded;
        }
        if (handOver()) {
            diag(QStringLiteral("Single Instance: handed over to the running instance"));
            return Role::HandedOver;
        }
        // Tested after an attempt, so even 0 ms gives one try. With 1000 ms, connections refused
        // at once make about 11 tries, and ones that use their full 100 ms about 6.
        if (clock.elapsed() >= handOverMs) {
            diag(QStringLiteral("Single Instance: the running instance did not answer at ") +
                 socketPath_);
            return Role::Unanswered;
        }
        QThread::msleep(attemptMs);
    }
}

void SingleInstance::listen() {
    if (socketPath_.isEmpty()) {
        diag(QStringLiteral("Single Instance: no runtime folder, later starts cannot reach this"));
        return;
    }
    // Holding the lock, any socket there was left by an instance that died.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    // One signal may stand for several waiting connections, hence the loop.
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // The connection itself is the request; nothing is read from it.
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
            emit activationRequested();
        }
    });
    // On failure start() still returns First; later starts then end as Unanswered.
    if (!server_->listen(socketPath_)) {
        diag(QStringLiteral("Single Instance: cannot listen at %1: %2")
                 .arg(socketPath_, server_->errorString()));
    }
}

bool SingleInstance::handOver() {
    if (socketPath_.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(attemptMs)) {
        return false;
    }
    socket.disconnectFromServer();
    return true;
}

} // namespace quenzo
