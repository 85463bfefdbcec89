#pragma once

#include <QChar>
#include <QLatin1StringView>

namespace quenzo {

// The fixed parts of the task file: a record is its fields joined by `separatorFieldsFile`,
// followed by `separatorRowsFile`; there is no header and no line structure.
namespace TaskFileFormat {

inline constexpr QLatin1StringView fileName{"quvixlist.txt"};

inline constexpr QChar separatorFieldsFile{u'|'};
inline constexpr QChar separatorRowsFile{u'^'};

// A separator inside a text field would split its record, so texts carry the full-width forms.
inline constexpr QChar fieldsSeparatorInText{u'\uFF5C'};
inline constexpr QChar rowsSeparatorInText{u'\uFF3E'};

// A record needs at least the twelve fields every layout shares.
inline constexpr qsizetype minimumFields = 12;
inline constexpr qsizetype currentFields = 20;

} // namespace TaskFileFormat

} // namespace quenzo
