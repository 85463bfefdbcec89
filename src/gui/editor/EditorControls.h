#pragma once

#include "model/TaskColor.h"
#include "services/ObjectStoreRecords.h"

#include <QDateTime>
#include <QString>

class QComboBox;
class QDateTimeEdit;
class QPlainTextEdit;

namespace quenzo {
class ObjectContext;
}

namespace quenzo::EditorControls {

// Offers the names of one directory entity, as the context holds them now, in an editable box.
// The box then shows nothing: a model does not get to pick its first row.
void listDirectory(QComboBox* box, const ObjectContext& context, DirectoryEntity entity);

// The index of the item whose text is exactly the text the box shows, else -1. Typed text that
// merely resembles an item does not count.
int shownIndex(const QComboBox* box);

// Shows `text` in an editable box without adding it to the list; the item of that text becomes
// current, or none when there is no such item. The box's signals stay quiet.
void showText(QComboBox* box, const QString& text);

// Selects the item at `index` (none when out of range) and shows `text`, quietly.
void showIndexAndText(QComboBox* box, qint64 index, const QString& text);

// Sets a picker's full point in time with its signals blocked.
void setDateQuietly(QDateTimeEdit* picker, const QDateTime& value);

// Shows the locale's short date with a four-digit year and no time; the value keeps its time.
void useShortDateFormat(QDateTimeEdit* picker);

// Takes a list's text exactly as typed: no completion on Tab or Return, nothing added.
void takeTextAsTyped(QComboBox* box);

// Sets a picker's time of day with its signals blocked.
void setTimeQuietly(QDateTimeEdit* picker, qint64 hour, qint64 min);

// The description's text colour; the base follows so the text stays readable.
void setDescriptionColor(QPlainTextEdit* description, const TaskColor& textColor);

} // namespace quenzo::EditorControls
