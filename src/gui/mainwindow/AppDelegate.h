#pragma once

namespace quenzo {

// The application's delegate: nothing to do at launch or at termination, since the main window
// saves after every change it makes.
class AppDelegate {
public:
    void applicationDidFinishLaunching() {}
    void applicationWillTerminate() {}
};

} // namespace quenzo
