#pragma once

#include <QString>
#include <QStringList>
#include <sqlite3.h>

namespace quenzo::test {

// A second, plain connection to a store file: it seeds rows, reads what landed on disk and holds
// locks, the way another process would.
class StoreFile {
public:
    explicit StoreFile(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~StoreFile() { sqlite3_close_v2(m_db); }
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    int exec(const QString& sql) {
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }

    // Every row of a table as "id|name|phoneNo", NULL shown as "<null>", in id order.
    QStringList rows(const QString& table) {
        QStringList out;
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = ("SELECT id, name, phoneNo FROM " + table + " ORDER BY id").toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            return {QStringLiteral("<no table>")};
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList fields{QString::number(sqlite3_column_int64(stmt, 0))};
            for (int c = 1; c <= 2; ++c) {
                fields << (sqlite3_column_type(stmt, c) == SQLITE_NULL
                               ? QStringLiteral("<null>")
                               : QString::fromUtf8(
                                     reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
            }
            out << fields.join(QLatin1Char('|'));
        }
        sqlite3_finalize(stmt);
        return out;
    }

    // Single value of a query, as text.
    QString value(const QString& sql) {
        sqlite3_stmt* stmt = nullptr;
        QString out;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        return out;
    }

    // Changes whenever another connection commits to the file.
    QString dataVersion() { return value(QStringLiteral("PRAGMA data_version")); }

private:
    sqlite3* m_db = nullptr;
};

} // namespace quenzo::test
