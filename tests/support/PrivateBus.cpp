/*
 * Compares the session bus address in the environment with the one exported for the tests, and
 * explains a mismatch in the assertion's message.
 */
#include "PrivateBus.h"

#include <QByteArray>
#include <QtGlobal>

namespace quenzo::test {

testing::AssertionResult onPrivateTestBus() {
    const QByteArray expected = qgetenv("QUENZO_KEYRING_BUS");
    const QByteArray actual = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Checked first, since two unset variables would compare equal and pass.
    if (expected.isEmpty()) {
        return testing::AssertionFailure() << "not on the private test bus: run under "
                                              "dbus-run-session -- scripts/with-keyring";
    }
    if (expected != actual) {
        return testing::AssertionFailure()
               << "session bus " << actual.constData() << " is not the private test bus "
               << expected.constData();
    }
    return testing::AssertionSuccess();
}

} // namespace quenzo::test
