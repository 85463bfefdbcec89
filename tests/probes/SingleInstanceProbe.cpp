// A start of the application reduced to its single-instance guard, for the tests: takes the lock
// and socket paths as arguments, prints its role and, while it runs, one line per request to show
// itself.
#include "platform/SingleInstance.h"
#include "services/Diagnostics.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LOCK SOCKET\n", argv[0]);
        return 2;
    }
    quenzo::setDiagnosticsEnabled(false);
    quenzo::SingleInstance instance(QString::fromLocal8Bit(argv[1]),
                                    QString::fromLocal8Bit(argv[2]));
    const quenzo::SingleInstance::Role role = instance.start();
    const char* names[] = {"first", "handed over", "unanswered", "unguarded"};
    std::printf("%s\n", names[static_cast<int>(role)]);
    std::fflush(stdout);
    if (!quenzo::SingleInstance::runs(role)) {
        return role == quenzo::SingleInstance::Role::HandedOver ? 0 : 1;
    }
    QObject::connect(&instance, &quenzo::SingleInstance::activationRequested, [] {
        std::printf("raised\n");
        std::fflush(stdout);
    });
    return app.exec();
}
