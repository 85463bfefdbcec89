#pragma once

#include <QString>

namespace quenzo::test {

// Gives this test process a HOME and XDG folders of its own below the HOME that CTest set, so
// parallel tests never share files. Returns the new HOME.
QString isolateHome();

// The folder of small test files.
QString fixturesDir();

// Whether the program was asked only to list its tests (no set-up then).
bool listingOnly(int argc, char** argv);

} // namespace quenzo::test
