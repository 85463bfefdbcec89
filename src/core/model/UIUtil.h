#pragma once

#include "services/SoundPlayer.h"

#include <QDateTime>
#include <QString>
#include <memory>

namespace quenzo {

// Small helpers every window uses: modal alerts, first lines, day comparisons, picker times, the
// 12-hour time text and the click sound. The alerts go through the installed dialog presenter.
class UIUtil {
public:
    // "OK" then "Cancel"; true for "OK".
    bool dialogOKCancel(const QString& question, const QString& text);
    // "Yes" then "No"; true for "Yes".
    bool dialogYesNo(const QString& question, const QString& text);
    // Only the informative text, one "OK"; always true.
    bool dialogOK(const QString& text);

    // The first line followed by "..." when the text has a line feed; the text otherwise.
    static QString truncUntilNL(const QString& text);

    // By calendar day: 1 when date1's day comes first, 0 for the same day, -1 when it is later.
    static int compareDate(const QDateTime& date1, const QDateTime& date2);
    // By calendar day: true when date1's day is not after date2's. Safe from any thread.
    static bool compareDateInOrder(const QDateTime& date1, const QDateTime& date2);

    // Loads the "ding" sound into soundPlayer; a missing sound is silent.
    void prepareSound();
    void playSound();
    // Drops the player; called before the application object goes away.
    void releaseSound();

    static int getHourFromDatePicker(const QDateTime& pickerValue);
    static int getMinuteFromDatePicker(const QDateTime& pickerValue);
    // The value a time picker takes for an hour and minute: today at that time (the next day
    // when a daylight saving switch skips it today). Out-of-range times (from a damaged file) are
    // clamped to 0-23 and 0-59, with a diagnostic.
    static QDateTime timeForDatePicker(qint64 hour, qint64 min);

    // 12-hour clock: "12:05AM", "01:07PM". Safe from any thread.
    static QString amPM(qint64 hour, qint64 min);

    // Where the click sound is looked for.
    static inline const QString soundResource = QStringLiteral(":/sounds/ding.mp3");
};

UIUtil& uiUtil();

// The click sound's player, set by prepareSound.
std::unique_ptr<SoundPlayer>& soundPlayer();

} // namespace quenzo
