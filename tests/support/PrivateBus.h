#pragma once

#include <gtest/gtest.h>

namespace quenzo::test {

// Success only on the private session bus that scripts/with-keyring prepared (it exports
// QUENZO_KEYRING_BUS with that bus's address). Tests that use the keyring or register services
// on the bus assert it, so they fail, never silently pass, on a desktop's own bus.
testing::AssertionResult onPrivateTestBus();

} // namespace quenzo::test
