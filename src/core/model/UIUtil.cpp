/*
 * Puts modal questions to the installed dialog presenter, compares moments by calendar day,
 * converts times for pickers and 12-hour text, and plays the click sound. The text and date
 * helpers keep no state, though some write a diagnostic line. The sound functions share the one
 * slot behind soundPlayer(): prepareSound() fills it, playSound() uses it and releaseSound()
 * empties it, so playing without a loaded player does nothing.
 */
#include "model/UIUtil.h"

#include "model/CalendarDay.h"

#include "services/Diagnostics.h"
#include "services/DialogPresenter.h"
#include "services/Services.h"

#include <QFile>
#include <algorithm>

namespace quenzo {

UIUtil& uiUtil() {
    static UIUtil instance;
    return instance;
}

// Hands out the slot itself by reference, so a caller can replace or reset the player in place. It
// starts out empty.
std::unique_ptr<SoundPlayer>& soundPlayer() {
    static std::unique_ptr<SoundPlayer> player;
    return player;
}

// The answer is compared with 0, the place of the first button in the list, so the button order
// decides what true means.
bool UIUtil::dialogOKCancel(const QString& question, const QString& text) {
    return Services::dialogs().present(
               {question, text, {QStringLiteral("OK"), QStringLiteral("Cancel")}}) == 0;
}

bool UIUtil::dialogYesNo(const QString& question, const QString& text) {
    return Services::dialogs().present(
               {question, text, {QStringLiteral("Yes"), QStringLiteral("No")}}) == 0;
}

bool UIUtil::dialogOK(const QString& text) {
    Services::dialogs().present({QString(), text, {QStringLiteral("OK")}});
    return true;
}

QString UIUtil::truncUntilNL(const QString& text) {
    const qsizetype index = text.indexOf(QLatin1Char('\n'));
    if (index < 0) {
        return text;
    }
    diag(QStringLiteral("Index Truncate: %1 End Index: %2").arg(index).arg(text.size()));
    // For "a\nb" the index is 1 and the result "a..."; a text that starts with a line feed gives
    // just "...".
    return text.left(index) + QStringLiteral("...");
}

// The sign is the reverse of a usual three-way comparison: 3 May against 4 May gives 1.
// compareDateInOrder() relies on this when it takes 0 or more as in order.
int UIUtil::compareDate(const QDateTime& date1, const QDateTime& date2) {
    const QDate d1 = localDay(date1);
    const QDate d2 = localDay(date2);
    if (d1 < d2) {
        return 1;
    }
    return d1 == d2 ? 0 : -1;
}

bool UIUtil::compareDateInOrder(const QDateTime& date1, const QDateTime& date2) {
    const int order = compareDate(date1, date2);
    diag(order > 0 ? QStringLiteral("ASCENDING")
                   : (order == 0 ? QStringLiteral("SAME") : QStringLiteral("DESCENDING")));
    return order >= 0;
}

void UIUtil::prepareSound() {
    if (!QFile::exists(soundResource)) {
        return;
    }
    const SoundPlayerFactory& factory = Services::soundPlayerFactory();
    if (!factory) {
        return;
    }
    QString error;
    std::unique_ptr<SoundPlayer> player = factory(soundResource, &error);
    if (!player) {
        // The slot is not touched on failure, so a player from an earlier call stays in use.
        diag(QStringLiteral("Sound player not available: ") + error);
        return;
    }
    soundPlayer() = std::move(player);
    soundPlayer()->prepareToPlay();
}

void UIUtil::playSound() {
    if (soundPlayer()) {
        soundPlayer()->play();
    }
}

void UIUtil::releaseSound() {
    soundPlayer().reset();
}

int UIUtil::getHourFromDatePicker(const QDateTime& pickerValue) {
    return pickerValue.toLocalTime().time().hour();
}

int UIUtil::getMinuteFromDatePicker(const QDateTime& pickerValue) {
    return pickerValue.toLocalTime().time().minute();
}

QDateTime UIUtil::timeForDatePicker(qint64 hour, qint64 min) {
    // Clamped in 64 bits before the casts to int below, so a huge value cannot wrap round to a
    // valid hour. 25:70 becomes 23:59.
    const qint64 h = std::clamp<qint64>(hour, 0, 23);
    const qint64 m = std::clamp<qint64>(min, 0, 59);
    if (h != hour || m != min) {
        diag(QStringLiteral("Time out of range: %1 %2 shown as %3 %4")
                 .arg(hour)
                 .arg(min)
                 .arg(h)
                 .arg(m));
    }
    const QTime time(static_cast<int>(h), static_cast<int>(m));
    QDate day = QDate::currentDate();
    QDateTime value(day, time);
    // A daylight saving switch can skip that time today: then take the next day that has it, so
    // the picker reads back the time it was given.
    for (int tries = 0; tries < 3 && value.time() != time; ++tries) {
        // Each try moves on one day; after three the last value is returned whatever time it
        // shows.
        day = day.addDays(1);
        value = QDateTime(day, time);
    }
    return value;
}

QString UIUtil::amPM(qint64 hour, qint64 min) {
    diag(QStringLiteral("Hour: %1 Min: %2").arg(hour).arg(min));
    QString suffix;
    qint64 shown = 0;
    // Hours 0 and 12 are both shown as 12: 12:30 gives "12:30PM", and 23:09 gives 23 - 12, so
    // "11:09PM".
    if (hour < 12) {
        suffix = QStringLiteral("AM");
        shown = hour == 0 ? 12 : hour;
    } else {
        suffix = QStringLiteral("PM");
        shown = hour > 12 ? hour - 12 : 12;
    }
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(shown),
                             static_cast<long long>(min)) +
           suffix;
}

} // namespace quenzo
