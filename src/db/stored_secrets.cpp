#include "db/stored_secrets.h"

#include "db/config_store.h"
#include "platform/secrets/data_protection.h"

#include <string>
#include <utility>
#include <vector>

namespace qv {

namespace {

struct PlainSecret {
    std::string owner; // the settings key or the task id
    std::string value;
};

// Non-empty text values of the query's second column that are not sealed yet.
Result<std::vector<PlainSecret>> plain_secrets(Database& db, std::string_view sql)
{
    std::vector<PlainSecret> found;
    auto statement = TRY(db.prepare(sql));
    while (TRY(statement.step())) {
        auto owner = statement.text(0);
        auto value = statement.text(1);
        // A value that is not readable text is no secret this code wrote; leave it to the readers.
        if (!owner.ok() || !value.ok() || is_protected_secret(value.value()))
            continue;
        found.push_back({owner.release_value(), value.release_value()});
    }
    return found;
}

} // namespace

Result<void> reprotect_stored_secrets(Database& db)
{
    auto settings = TRY(plain_secrets(db, "SELECT key, value FROM app_config WHERE value <> ''"));
    std::erase_if(settings, [](PlainSecret const& setting) { return !is_secret_config_key(setting.owner); });
    auto const tokens = TRY(plain_secrets(db,
        "SELECT id, cloud_access_token FROM translation_tasks WHERE cloud_access_token <> ''"));

    auto const seal = [&db](std::vector<PlainSecret> const& secrets, std::string_view update) -> Result<void> {
        for (auto const& secret : secrets) {
            auto sealed = protect_secret(secret.value);
            // Without a per-user key the values stay readable as they are; the next open tries again.
            if (!sealed.ok())
                return {};
            TRY(db.run(update, sealed.value(), secret.owner));
        }
        return {};
    };
    // One commit for all of them; a database failure keeps the values sealed before it.
    return db.committed_together([&]() -> Result<void> {
        TRY(seal(settings, "UPDATE app_config SET value = ?1 WHERE key = ?2"));
        TRY(seal(tokens, "UPDATE translation_tasks SET cloud_access_token = ?1 WHERE id = ?2"));
        return {};
    });
}

} // namespace qv
