#include "commands/request_records.h"

namespace qv {

Result<CreateTranslationTaskRequest> JsonReader<CreateTranslationTaskRequest>::read(nlohmann::json const& value)
{
    using R = CreateTranslationTaskRequest;
    return read_json_record<R>(value, "CreateTranslationTaskRequest",
        {json_field("fileName", &R::file_name), json_field("sourceLang", &R::source_lang),
            json_field("targetLang", &R::target_lang), json_field("imageBytes", &R::image_bytes)});
}

Result<CreateBatchTranslationRequest> JsonReader<CreateBatchTranslationRequest>::read(nlohmann::json const& value)
{
    using R = CreateBatchTranslationRequest;
    return read_json_record<R>(value, "CreateBatchTranslationRequest",
        {json_field("filePaths", &R::file_paths), json_field("sourceLang", &R::source_lang),
            json_field("targetLang", &R::target_lang), json_field("saveMode", &R::save_mode),
            json_field("outputDir", &R::output_dir)});
}

Result<CreateCloudTranslationTaskRequest> JsonReader<CreateCloudTranslationTaskRequest>::read(
    nlohmann::json const& value)
{
    using R = CreateCloudTranslationTaskRequest;
    return read_json_record<R>(value, "CreateCloudTranslationTaskRequest",
        {json_field("fileName", &R::file_name), json_field("filePath", &R::file_path),
            json_field("sourceLang", &R::source_lang), json_field("targetLang", &R::target_lang),
            json_field("modelKey", &R::model_key), json_field("ignoreProduct", &R::ignore_product),
            json_field("accessToken", &R::access_token), json_field("imageBytes", &R::image_bytes)});
}

Result<CreateCloudTranslationTasksRequest> JsonReader<CreateCloudTranslationTasksRequest>::read(
    nlohmann::json const& value)
{
    using R = CreateCloudTranslationTasksRequest;
    return read_json_record<R>(value, "CreateCloudTranslationTasksRequest",
        {json_field("items", &R::items), json_field("saveMode", &R::save_mode),
            json_field("outputDir", &R::output_dir)});
}

Result<CreateTranslationTaskFromPathRequest> JsonReader<CreateTranslationTaskFromPathRequest>::read(
    nlohmann::json const& value)
{
    using R = CreateTranslationTaskFromPathRequest;
    return read_json_record<R>(value, "CreateTranslationTaskFromPathRequest",
        {json_field("filePath", &R::file_path), json_field("sourceLang", &R::source_lang),
            json_field("targetLang", &R::target_lang)});
}

Result<SaveDialogFilter> JsonReader<SaveDialogFilter>::read(nlohmann::json const& value)
{
    using R = SaveDialogFilter;
    return read_json_record<R>(value, "SaveDialogFilter",
        {json_field("name", &R::name), json_field("extensions", &R::extensions)});
}

Result<AppConfig> JsonReader<AppConfig>::read(nlohmann::json const& value)
{
    using R = AppConfig;
    return read_json_record<R>(value, "AppConfig",
        {json_field("maxConcurrentTasks", &R::max_concurrent_tasks), json_field("deeplMode", &R::deepl_mode),
            json_field("deeplFreeApiKey", &R::deepl_free_api_key),
            json_field("deeplProApiKey", &R::deepl_pro_api_key),
            json_field("googleTranslateEnabled", &R::google_translate_enabled),
            json_field("googleTranslateApiKey", &R::google_translate_api_key),
            json_field("inpaintModel", &R::inpaint_model)});
}

} // namespace qv
