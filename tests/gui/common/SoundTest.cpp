// The click sound: our own short mp3 in the binary, played through Qt Multimedia.

#include "common/GuiServices.h"
#include "model/UIUtil.h"
#include "platform/QtSoundPlayer.h"
#include "services/Services.h"

#include <QDir>
#include <QFile>
#include <QMediaPlayer>
#include <QTest>
#include <gtest/gtest.h>

using namespace quenzo;

namespace {

TEST(ClickSound, IsAShortMp3InTheBinary) {
    QFile sound(UIUtil::soundResource);
    // The ":/" prefix names a Qt resource, so the sound is read from the binary and does not
    // depend on an installed file.
    ASSERT_EQ(UIUtil::soundResource, ":/sounds/ding.mp3");
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const QByteArray bytes = sound.readAll();
    EXPECT_GT(bytes.size(), 500);
    EXPECT_LT(bytes.size(), 16 * 1024);
    // An MPEG audio frame header (or an ID3 tag before one).
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    // A frame starts with eleven set bits: a full FF byte and the top three bits of the next. For
    // example, FB masked with E0 gives E0. The casts keep a signed char from turning FF into -1.
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    EXPECT_TRUE((b0 == 0xFF && (b1 & 0xE0) == 0xE0) || bytes.startsWith("ID3"));
}

TEST(ClickSound, PreparedPlayerDecodesItAndPlays) {
    installGuiServices();
    uiUtil().prepareSound();
    ASSERT_NE(soundPlayer(), nullptr);
    auto* player = dynamic_cast<QtSoundPlayer*>(soundPlayer().get());
    ASSERT_NE(player, nullptr);

    const QMediaPlayer& media = player->mediaPlayer();
    // Loading is asynchronous. An error also ends the wait, so a failed load is reported by the
    // next check instead of running into the timeout.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return media.mediaStatus() == QMediaPlayer::LoadedMedia ||
               media.mediaStatus() == QMediaPlayer::BufferedMedia ||
               media.error() != QMediaPlayer::NoError;
    }));
    EXPECT_EQ(media.error(), QMediaPlayer::NoError) << media.errorString().toStdString();
    // Durations are in milliseconds, so the click must last between a tenth of a second and one
    // second.
    EXPECT_GT(media.duration(), 100);
    EXPECT_LT(media.duration(), 1000);

    // Played and released while it may still sound.
    uiUtil().playSound();
    QTest::qWait(50);
    uiUtil().releaseSound();
    // Releasing must drop the shared player even if playback has not finished.
    EXPECT_EQ(soundPlayer(), nullptr);
    Services::setSoundPlayerFactory({});
}

TEST(ClickSound, AFileThatCannotPlayReportsWhenTheErrorArrives) {
    const QString path = QDir::homePath() + "/not-a-sound.mp3";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 4096 equal bytes hold no audio frame, so the file exists and opens but cannot be
        // decoded.
        file.write(QByteArray(4096, 'x'));
    }
    QString error;
    std::unique_ptr<SoundPlayer> made = QtSoundPlayer::create(path, &error);
    // create succeeds for a file that exists; whether it can be decoded shows only after loading
    // has begun.
    ASSERT_NE(made, nullptr) << "the failure shows only later";
    auto* player = static_cast<QtSoundPlayer*>(made.get());

    // Capture starts before prepareToPlay so that a report printed at any point from there on is
    // caught.
    testing::internal::CaptureStdout();
    player->prepareToPlay();
    const bool failed = QTest::qWaitFor(
        [&] { return player->mediaPlayer().error() != QMediaPlayer::NoError; }, 10000);
    // The error may be visible on the player before its report has been printed, so events run a
    // little longer.
    QTest::qWait(20);
    // The capture ends before the assertion, because a failing ASSERT leaves the function and
    // would otherwise keep stdout redirected.
    const std::string output = testing::internal::GetCapturedStdout();

    ASSERT_TRUE(failed);
    EXPECT_NE(output.find("Sound player not available: " +
                          player->mediaPlayer().errorString().toStdString()),
              std::string::npos)
        << output;
}

// Unlike an undecodable file, a missing one is noticed at once: no player is made and the error
// text is filled in.
TEST(ClickSound, NoFileNoPlayer) {
    QString error;
    EXPECT_EQ(QtSoundPlayer::create(QDir::homePath() + "/missing.mp3", &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
