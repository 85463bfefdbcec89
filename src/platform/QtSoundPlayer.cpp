/*
 * Plays one sound through QMediaPlayer. Callers use create, which gives null and a reason when the
 * file or the multimedia backend is missing; errors that come later go only to the diagnostic
 * output.
 */
#include "QtSoundPlayer.h"

#include "services/Diagnostics.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>

namespace quenzo {

namespace {

QUrl urlFor(const QString& path) {
    // QUrl needs the qrc scheme for Qt resources, so ":/a.wav" becomes "qrc:/a.wav"; other paths
    // become file URLs.
    if (path.startsWith(QLatin1String(":/"))) {
        return QUrl(QStringLiteral("qrc") + path);
    }
    return QUrl::fromLocalFile(path);
}

} // namespace

QtSoundPlayer::QtSoundPlayer(const QString& path)
    : source_(urlFor(path))
    , output_(std::make_unique<QAudioOutput>())
    , player_(std::make_unique<QMediaPlayer>()) {
    // A QMediaPlayer without an audio output plays silently.
    player_->setAudioOutput(output_.get());
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                     [](QMediaPlayer::Error, const QString& message) {
                         diag(QStringLiteral("Sound player not available: ") + message);
                     });
}

QtSoundPlayer::~QtSoundPlayer() = default;

// The error pointer may be null, and is left untouched on success.
std::unique_ptr<SoundPlayer> QtSoundPlayer::create(const QString& path, QString* error) {
    if (!QFileInfo::exists(path)) {
        if (error) {
            *error = QStringLiteral("no such file: ") + path;
        }
        return {};
    }
    auto player = std::make_unique<QtSoundPlayer>(path);
    if (!player->player_->isAvailable()) {
        if (error) {
            *error = QStringLiteral("no multimedia backend");
        }
        return {};
    }
    return player;
}

void QtSoundPlayer::prepareToPlay() {
    // Setting the source starts loading and decoding ahead of the first play.
    if (player_->source() != source_) {
        player_->setSource(source_);
    }
}

void QtSoundPlayer::play() {
    // Does nothing when the source is already set, so calling prepareToPlay beforehand is
    // optional.
    prepareToPlay();
    player_->play();
}

} // namespace quenzo
