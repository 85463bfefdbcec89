/*
 * Small helpers that fill combo boxes, date pickers and the description field for the task
 * dialogs. The setters that change a box's or picker's value block its signals meanwhile, so a
 * value set by the program does not look like a user's edit and start a date check.
 */
#include "editor/EditorControls.h"

#include "common/DatePickers.h"
#include "directory/DirectoryListModel.h"

#include <QColor>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLocale>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace quenzo::EditorControls {

void listDirectory(QComboBox* box, const ObjectContext& context, DirectoryEntity entity) {
    const QSignalBlocker blocker(box);
    // The box is the model's parent, so the model is deleted with it.
    box->setModel(new DirectoryListModel(context, entity, box));
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

int shownIndex(const QComboBox* box) {
    return box->findText(box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void showText(QComboBox* box, const QString& text) {
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    box->setEditText(text);
}

void showIndexAndText(QComboBox* box, qint64 index, const QString& text) {
    const QSignalBlocker blocker(box);
    // The range is tested on the 64-bit value before narrowing: with 3 items, 2 is selected, while
    // 3 or -1 selects none.
    box->setCurrentIndex(index >= 0 && index < box->count() ? static_cast<int>(index) : -1);
    // Has to come after setCurrentIndex(), which overwrites the edit text with the item's own.
    box->setEditText(text);
}

void setDateQuietly(QDateTimeEdit* picker, const QDateTime& value) {
    const QSignalBlocker blocker(picker);
    picker->setDateTime(value);
}

void useShortDateFormat(QDateTimeEdit* picker) {
    QString date = QLocale().dateFormat(QLocale::ShortFormat);
    // A two-digit year cannot tell the century; the picker shows all four digits.
    if (!date.contains(QLatin1String("yyyy"))) {
        // "M/d/yy" becomes "M/d/yyyy". The test above matters because "yyyy" itself contains "yy"
        // twice and would grow to eight letters.
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    }
    const QSignalBlocker blocker(picker);
    // Setting a date-only format moves the value to midnight; the value keeps its time.
    const QDateTime value = picker->dateTime();
    picker->setDisplayFormat(date);
    picker->setDateTime(value);
}

void takeTextAsTyped(QComboBox* box) {
    // Qt's default completer completes while typing and ignores case: "Ac" would become
    // "Acme", a new client an existing one.
    box->setCompleter(nullptr);
    box->setInsertPolicy(QComboBox::NoInsert);
}

void setTimeQuietly(QDateTimeEdit* picker, qint64 hour, qint64 min) {
    const QSignalBlocker blocker(picker);
    DatePickers::setTimeDatePicker(picker, hour, min);
}

void setDescriptionColor(QPlainTextEdit* description, const TaskColor& textColor) {
    const QColor text =
        QColor::fromRgbF(static_cast<float>(textColor.red), static_cast<float>(textColor.green),
                         static_cast<float>(textColor.blue), static_cast<float>(textColor.alpha));
    QPalette palette = description->palette();
    palette.setColor(QPalette::Text, text);
    // White text has lightness 1.0 and gets the dark base; black text has 0.0 and gets the white
    // one.
    palette.setColor(QPalette::Base,
                     text.lightnessF() > 0.5 ? QColor(0x1e, 0x1e, 0x1e) : QColor(Qt::white));
    description->setPalette(palette);
}

} // namespace quenzo::EditorControls
