#include "engine/pipeline_command.h"

#include <fmt/format.h>

#include "db/config_store.h"
#include "engine/python_env.h"
#include "engine/service_token.h"
#include "platform/paths/file_ops.h"
#include "platform/text.h"
#include "state/ui_language.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Read once per start, so a running pipeline keeps the settings it was started with.
void apply_translation_settings(SharedDatabase const& db, ChildCommand& command, SecretRedactor& redactor)
{
    if (auto locked = db->lock(); locked.ok()) {
        if (auto config = load_app_config(*locked.value()); config.ok()) {
            for (auto const* key : { &config.value().deepl_free_api_key, &config.value().deepl_pro_api_key,
                     &config.value().google_translate_api_key })
                redactor.add(trim(*key));
            if (auto deepl = active_deepl_credentials(*locked.value())) {
                command.set_env("QUORVIN_DEEPL_ENABLED", "1");
                command.set_env("QUORVIN_DEEPL_MODE", deepl->mode);
                command.set_env("QUORVIN_DEEPL_API_KEY", deepl->key);
            }
            auto const google_key = trim(config.value().google_translate_api_key);
            if (config.value().google_translate_enabled && !google_key.empty()) {
                command.set_env("QUORVIN_GOOGLE_TRANSLATE_ENABLED", "1");
                command.set_env("QUORVIN_GOOGLE_TRANSLATE_API_KEY", std::string(google_key));
            }
            command.set_env("QUORVIN_INPAINT_MODEL", config.value().inpaint_model);
        }
    }
}

} // namespace

Result<PipelineCommand> build_pipeline_command(PipelineRun const& run)
{
    fs::path const script = resolve_python_resource("scripts/run_pipeline.py");
    if (!entry_exists(script))
        return error(fmt::format("Pipeline script not found: {}", path_text(script)));
    fs::path const interpreter = TRY(python_executable());

    PipelineCommand prepared { python_script_command(interpreter, script), {} };
    ChildCommand& command = prepared.command;
    apply_python_env(command, interpreter);
    apply_models_env(command);
    apply_fonts_env(command);
    auto const ocr_port = std::to_string(run.services->ocr_port);
    auto const inpaint_port = std::to_string(run.services->inpaint_port);
    command.set_env("QUORVIN_CLOUD_API_BASE_URL", current_cloud_api_base_url());
    command.set_env("QUORVIN_OCR_SERVICE_URL", "http://127.0.0.1:" + ocr_port);
    command.set_env("QUORVIN_INPAINT_SERVICE_URL", "http://127.0.0.1:" + inpaint_port);
    command.set_env("QUORVIN_OCR_PORT", ocr_port);
    command.set_env("QUORVIN_INPAINT_PORT", inpaint_port);
    apply_app_env(command);
    // The pipeline calls the local services itself, which require the services token.
    std::string const token = TRY(local_service_token());
    command.set_env(service_token_variable, token);
    prepared.redactor.add(token);
    apply_translation_settings(run.db, command, prepared.redactor);

    command.arguments.insert(command.arguments.end(), { "--task-id", run.task_id, "--work-dir", run.work_dir.string(),
        "--source-lang", run.source_lang, "--target-lang", run.target_lang });
    if (run.resume_stage && !run.resume_stage->empty())
        command.arguments.insert(command.arguments.end(), { "--resume-from-stage", *run.resume_stage });
    return prepared;
}

} // namespace qv
