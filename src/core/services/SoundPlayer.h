#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace quenzo {

// A player for one short sound file.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void prepareToPlay() = 0;
    virtual void play() = 0;
};

// Makes a player for a sound file (a path or a ":/" resource); empty when it cannot. A player
// whose failure shows only later reports it through the diagnostics itself.
using SoundPlayerFactory =
    std::function<std::unique_ptr<SoundPlayer>(const QString& path, QString* error)>;

} // namespace quenzo
