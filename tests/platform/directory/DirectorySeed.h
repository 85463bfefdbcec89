#pragma once

#include "platform/directory/SqliteObjectContainer.h"

#include <gtest/gtest.h>
#include <vector>

namespace quenzo::test {

// Saves rows to the directory store in the application data folder, the way a directory pane
// would, before the pane under test opens it.
inline void seed(DirectoryEntity entity, const std::vector<DirectoryRecord>& records) {
    SqliteObjectContainer container;
    container.loadPersistentStores();
    ObjectContext& ctx = container.viewContext();
    for (const DirectoryRecord& r : records) {
        const int row = ctx.insert(entity);
        ctx.setName(entity, row, r.name);
        ctx.setPhoneNo(entity, row, r.phoneNo);
    }
    ASSERT_FALSE(ctx.save());
}

} // namespace quenzo::test
