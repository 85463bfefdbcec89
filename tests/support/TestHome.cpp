/*
 * Prepares a test program's surroundings through environment variables. isolateHome() has to run
 * before code that looks up the home or XDG folders, or that code would see the shared ones.
 */
#include "TestHome.h"

#include "services/Diagnostics.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>

namespace quenzo::test {

QString isolateHome() {
    const QByteArray base = qgetenv("HOME");
    // A CTest HOME is always below the build tree; refuse to work in a real home.
    if (!base.contains("test-home")) {
        std::fprintf(stderr, "tests must run under ctest (HOME is not a test home)\n");
        std::exit(2);
    }
    // Static, so the folder lasts until the program exits and is then removed; a second call
    // returns the same one.
    static QTemporaryDir dir(QString::fromLocal8Bit(base) + QStringLiteral("/run-XXXXXX"));
    dir.setAutoRemove(true);
    const QString home = dir.path();
    for (const char* sub : {"/.config", "/.local/share", "/.cache", "/.local/state", "/Documents"}) {
        QDir().mkpath(home + QLatin1String(sub));
    }
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toLocal8Bit());
    return home;
}

QString fixturesDir() { return QString::fromLocal8Bit(qgetenv("QUENZO_FIXTURES")); }

// Needs the arguments as given: InitGoogleTest() removes the flags it recognises. Only the exact
// spelling counts, not "--gtest_list_tests=1".
bool listingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            return true;
        }
    }
    return false;
}

} // namespace quenzo::test
