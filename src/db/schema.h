#pragma once

#include <string_view>

#include "db/database.h"
#include "platform/result.h"

namespace qv {

// Tables, indexes, added task columns, default settings and the move of the single-key DeepL
// settings of older versions. Every step is idempotent and none runs in a transaction, so a failed
// open is continued by the next one.
Result<void> bring_schema_up_to_date(Database& db);

// Adds a column to translation_tasks unless one of exactly that name exists.
Result<void> ensure_task_column(Database& db, std::string_view column, std::string_view definition);

// Older versions kept one DeepL key with an on/off flag; it becomes the free-plan key.
Result<void> migrate_legacy_deepl_settings(Database& db);

} // namespace qv
