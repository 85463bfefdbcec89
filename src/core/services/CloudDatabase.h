#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace quenzo {

// A field value. The kind is kept as written: a double 1.0 reads back as a double, and a Boolean
// is written as the integer 0 or 1.
using CloudValue = std::variant<QString, QDateTime, qint64, double>;

// Which database of the cloud service a request goes to.
enum class CloudDatabaseScope { publicScope = 1, privateScope = 2 };

struct CloudRecordZoneID {
    static inline const QString defaultZoneName = QStringLiteral("_defaultZone");

    QString zoneName = defaultZoneName;

    bool isDefault() const { return zoneName == defaultZoneName; }
    bool operator==(const CloudRecordZoneID&) const = default;
};

// A record's identifier: its name within its zone. Made by whoever creates the record.
struct CloudRecordID {
    QString recordName;
    CloudRecordZoneID zoneID;

    bool operator==(const CloudRecordID&) const = default;
};

struct CloudRecordZone {
    CloudRecordZoneID zoneID;

    bool operator==(const CloudRecordZone&) const = default;
};

// A record: its type, its identifier and any fields.
class CloudRecord {
public:
    using Field = std::pair<QString, CloudValue>;

    CloudRecord() = default;
    CloudRecord(QString recordType, CloudRecordID recordID)
        : recordType_(std::move(recordType))
        , recordID_(std::move(recordID)) {}

    const QString& recordType() const { return recordType_; }
    const CloudRecordID& recordID() const { return recordID_; }

    // Replaces the field's value, or adds the field.
    void setValue(const QString& field, CloudValue value) {
        for (Field& f : fields_) {
            if (f.first == field) {
                f.second = std::move(value);
                return;
            }
        }
        fields_.emplace_back(field, std::move(value));
    }
    // The field's value, or null when the record has no such field.
    const CloudValue* value(const QString& field) const {
        for (const Field& f : fields_) {
            if (f.first == field) {
                return &f.second;
            }
        }
        return nullptr;
    }
    const std::vector<Field>& fields() const { return fields_; }

private:
    QString recordType_;
    CloudRecordID recordID_;
    std::vector<Field> fields_;
};

struct CloudError {
    QString localizedDescription;
};

// The account's state as the service reports it. The service may answer with a value outside
// these four; callers treat such a value as "could not be determined".
enum class CloudAccountStatus : int {
    couldNotDetermine = 0,
    available = 1,
    restricted = 2,
    noAccount = 3,
};

// Which records of a type a query finds: all of them, or those whose field equals a value of
// the same kind.
struct CloudPredicate {
    enum class Kind { alwaysTrue, fieldEquals };

    Kind kind = Kind::alwaysTrue;
    QString field;
    CloudValue value;

    static CloudPredicate truePredicate() { return {}; }
    static CloudPredicate equals(QString field, CloudValue value) {
        return {Kind::fieldEquals, std::move(field), std::move(value)};
    }
};

struct CloudQuery {
    QString recordType;
    CloudPredicate predicate;
};

struct CloudUserIdentity {
    CloudRecordID userRecordID;
};

class CloudDatabase;

// One database of the service (the private or the public one), as the service hands it out.
class CloudScopedDatabase {
public:
    CloudScopedDatabase(CloudDatabase* container, CloudDatabaseScope scope)
        : container_(container)
        , scope_(scope) {}

    CloudDatabase* container() const { return container_; }
    CloudDatabaseScope databaseScope() const { return scope_; }

    // The requests of CloudDatabase, sent to this database.
    void
    save(CloudRecord record,
         std::function<void(std::optional<CloudRecord>, std::optional<CloudError>)> handler) const;
    void perform(CloudQuery query, std::optional<CloudRecordZoneID> zone,
                 std::function<void(QList<CloudRecord>, std::optional<CloudError>)> handler) const;
    void deleteRecord(
        CloudRecordID recordID,
        std::function<void(std::optional<CloudRecordID>, std::optional<CloudError>)> handler) const;
    void save(CloudRecordZone zone,
              std::function<void(std::optional<CloudRecordZone>, std::optional<CloudError>)>
                  handler) const;

    bool operator==(const CloudScopedDatabase&) const = default;

private:
    CloudDatabase* container_;
    CloudDatabaseScope scope_;
};

// The private cloud database service (our stand-in for the platform's). Every call returns at
// once; its handler is called exactly once, later, on the service's own worker thread: never
// inside the call and never on the main thread. Implementations may be called from any thread,
// handlers included.
class CloudDatabase {
public:
    using StatusHandler = std::function<void(CloudAccountStatus, std::optional<CloudError>)>;
    using SaveHandler = std::function<void(std::optional<CloudRecord>, std::optional<CloudError>)>;
    // The records in the service's order, all of them in one answer.
    using QueryHandler = std::function<void(QList<CloudRecord>, std::optional<CloudError>)>;
    using DeleteHandler =
        std::function<void(std::optional<CloudRecordID>, std::optional<CloudError>)>;
    using ZoneHandler =
        std::function<void(std::optional<CloudRecordZone>, std::optional<CloudError>)>;
    // No identity and no error: no user of the application has that phone number.
    using UserHandler =
        std::function<void(std::optional<CloudUserIdentity>, std::optional<CloudError>)>;

    virtual ~CloudDatabase() = default;

    virtual void accountStatus(StatusHandler handler) = 0;
    // Saving a record whose identifier exists overwrites the fields it carries.
    virtual void saveRecord(CloudDatabaseScope scope, CloudRecord record, SaveHandler handler) = 0;
    // No zone: the default zone.
    virtual void performQuery(CloudDatabaseScope scope, CloudQuery query,
                              std::optional<CloudRecordZoneID> zone, QueryHandler handler) = 0;
    // An identifier that no record has answers an error.
    virtual void deleteRecord(CloudDatabaseScope scope, CloudRecordID recordID,
                              DeleteHandler handler) = 0;
    virtual void saveRecordZone(CloudDatabaseScope scope, CloudRecordZone zone,
                                ZoneHandler handler) = 0;
    virtual void discoverUserIdentity(const QString& phoneNumber, UserHandler handler) = 0;

    CloudScopedDatabase database(CloudDatabaseScope scope) { return {this, scope}; }
    CloudScopedDatabase privateCloudDatabase() {
        return database(CloudDatabaseScope::privateScope);
    }
    CloudScopedDatabase publicCloudDatabase() { return database(CloudDatabaseScope::publicScope); }
};

inline void CloudScopedDatabase::save(CloudRecord record,
                                      CloudDatabase::SaveHandler handler) const {
    container_->saveRecord(scope_, std::move(record), std::move(handler));
}
inline void CloudScopedDatabase::perform(CloudQuery query, std::optional<CloudRecordZoneID> zone,
                                         CloudDatabase::QueryHandler handler) const {
    container_->performQuery(scope_, std::move(query), std::move(zone), std::move(handler));
}
inline void CloudScopedDatabase::deleteRecord(CloudRecordID recordID,
                                              CloudDatabase::DeleteHandler handler) const {
    container_->deleteRecord(scope_, std::move(recordID), std::move(handler));
}
inline void CloudScopedDatabase::save(CloudRecordZone zone,
                                      CloudDatabase::ZoneHandler handler) const {
    container_->saveRecordZone(scope_, std::move(zone), std::move(handler));
}

} // namespace quenzo
