#pragma once

#include <QString>
#include <optional>

namespace quenzo {

// The two entities of the directory store "Model".
enum class DirectoryEntity { Clients, TeamMembers };

inline QString entityName(DirectoryEntity entity) {
    return entity == DirectoryEntity::Clients ? QStringLiteral("Clients")
                                              : QStringLiteral("TeamMembers");
}

// The entity of exactly "Clients" or "TeamMembers"; none for any other text.
inline std::optional<DirectoryEntity> directoryEntityNamed(const QString& name) {
    if (name == QLatin1String("Clients")) {
        return DirectoryEntity::Clients;
    }
    if (name == QLatin1String("TeamMembers")) {
        return DirectoryEntity::TeamMembers;
    }
    return std::nullopt;
}

// A name and a phone number, either of which may be absent, as the user typed them.
struct DirectoryRecord {
    std::optional<QString> name;
    std::optional<QString> phoneNo;

    friend bool operator==(const DirectoryRecord&, const DirectoryRecord&) = default;
};

// Plain copies of directory rows: they live without a store, so a placeholder or a copy handed to
// a background job never touches a context.
struct Clients : DirectoryRecord {
    static constexpr DirectoryEntity entity = DirectoryEntity::Clients;
};

struct TeamMembers : DirectoryRecord {
    static constexpr DirectoryEntity entity = DirectoryEntity::TeamMembers;
};

} // namespace quenzo
