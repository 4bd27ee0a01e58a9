#include "state/app_state.h"

#include "platform/os_error.h"

namespace qv {

namespace fs = std::filesystem;

SharedInstallProgress new_install_progress()
{
    return std::make_shared<PoisonableMutex<RuntimeInstallProgress>>(RuntimeInstallProgress {});
}

Result<AppState> build_app_state(fs::path const& data_dir, WarmupSeam const& warmup)
{
    fs::path const db_path = data_dir / "app.db";
    fs::path const legacy_db_path = data_dir / "tasks.db";
    std::error_code code;
    if (!fs::exists(db_path, code) && !code && fs::exists(legacy_db_path, code)) {
        fs::rename(legacy_db_path, db_path, code);
        if (code)
            return error(os_error_text(code));
    }
    Database database = TRY(Database::open(db_path));

    auto services = std::make_shared<ServicesState>();
    if (warmup.is_translation_runtime_ready())
        warmup.start_engine_warmup(services);

    auto db = std::make_shared<PoisonableMutex<Database>>(std::move(database));
    auto runtime = std::make_shared<RuntimeSetupState>();
    auto processes = std::make_shared<ProcessRegistry>();
    auto queue = std::make_shared<TaskQueue>();
    queue->db = db;
    queue->services = services;
    queue->processes = processes;
    return AppState {data_dir, db, services, queue, runtime, processes};
}

} // namespace qv
