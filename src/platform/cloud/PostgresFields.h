#pragma once

#include "services/CloudDatabase.h"

#include <QByteArray>

namespace quenzo {

// A record's fields as the server store keeps them: one JSON object, each field a one-member
// object that names its kind: {"text": "..."}, {"date": ms since the epoch, or null},
// {"integer": n}, {"double": "shortest exact text"}. Doubles are text, so that every one
// (infinities too) comes back bit for bit.
class PostgresFields {
public:
    static QByteArray encode(const CloudRecord& record);
    // One value alone, as a query compares it with a field.
    static QByteArray encodeValue(const CloudValue& value);
    // Adds the fields of the server's JSON text to `record`; a field of an unknown form is left
    // out, and text that is not such an object adds what could be read before it.
    static void decode(const char* data, int size, CloudRecord& record);
};

} // namespace quenzo
