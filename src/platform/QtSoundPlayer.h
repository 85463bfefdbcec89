#pragma once

#include "services/SoundPlayer.h"

#include <QUrl>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace quenzo {

// A short sound played through Qt Multimedia. Loading and decoding run in the background, so a
// file that cannot be played shows only later: its error is printed when it arrives, as
// "Sound player not available: " and the error. Main thread only.
class QtSoundPlayer : public SoundPlayer {
public:
    // `path` is a file path or a ":/" resource.
    explicit QtSoundPlayer(const QString& path);
    ~QtSoundPlayer() override;

    // The factory the application installs: empty, with the reason, when Qt Multimedia has no
    // working backend or the file does not exist.
    static std::unique_ptr<SoundPlayer> create(const QString& path, QString* error);

    void prepareToPlay() override;
    void play() override;

    const QMediaPlayer& mediaPlayer() const { return *player_; }

private:
    QUrl source_;
    // Declared first, so it outlives the player that plays into it.
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
};

} // namespace quenzo
