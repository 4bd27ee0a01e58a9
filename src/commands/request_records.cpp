#include "commands/request_records.h"

#include "commands/path_arguments.h"

namespace qv {

Result<CreateTranslationTaskRequest> JsonReader<CreateTranslationTaskRequest>::read(nlohmann::json const& value)
{
    using R = CreateTranslationTaskRequest;
    auto request = TRY(read_json_record<R>(value, "CreateTranslationTaskRequest",
        {json_field("fileName", &R::file_name), json_field("sourceLang", &R::source_lang),
            json_field("targetLang", &R::target_lang), json_field("imageBytes", &R::image_bytes)}));
    TRY(refuse_nul_in_paths({request.file_name}));
    return request;
}

Result<CreateBatchTranslationRequest> JsonReader<CreateBatchTranslationRequest>::read(nlohmann::json const& value)
{
    using R = CreateBatchTranslationRequest;
    auto request = TRY(read_json_record<R>(value, "CreateBatchTranslationRequest",
        {json_field("filePaths", &R::file_paths), json_field("sourceLang", &R::source_lang),
            json_field("targetLang", &R::target_lang), json_field("saveMode", &R::save_mode),
            json_field("outputDir", &R::output_dir)}));
    for (auto const& path : request.file_paths)
        TRY(refuse_nul_in_paths({path}));
    TRY(refuse_nul_in_paths({request.output_dir.value_or("")}));
    return request;
}

Result<CreateCloudTranslationTaskRequest> JsonReader<CreateCloudTranslationTaskRequest>::read(
    nlohmann::json const& value)
{
    using R = CreateCloudTranslationTaskRequest;
    auto request = TRY(read_json_record<R>(value, "CreateCloudTranslationTaskRequest",
        {json_field("fileName", &R::file_name), json_field("filePath", &R::file_path),
            json_field("sourceLang", &R::source_lang), json_field("targetLang", &R::target_lang),
            json_field("modelKey", &R::model_key), json_field("ignoreProduct", &R::ignore_product),
            json_field("accessToken", &R::access_token), json_field("imageBytes", &R::image_bytes)}));
    TRY(refuse_nul_in_paths({request.file_name, request.file_path.value_or("")}));
    return request;
}

Result<CreateCloudTranslationTasksRequest> JsonReader<CreateCloudTranslationTasksRequest>::read(
    nlohmann::json const& value)
{
    using R = CreateCloudTranslationTasksRequest;
    auto request = TRY(read_json_record<R>(value, "CreateCloudTranslationTasksRequest",
        {json_field("items", &R::items), json_field("saveMode", &R::save_mode),
            json_field("outputDir", &R::output_dir)}));
    TRY(refuse_nul_in_paths({request.output_dir.value_or("")}));
    return request;
}

Result<CreateTranslationTaskFromPathRequest> JsonReader<CreateTranslationTaskFromPathRequest>::read(
    nlohmann::json const& value)
{
    using R = CreateTranslationTaskFromPathRequest;
    auto request = TRY(read_json_record<R>(value, "CreateTranslationTaskFromPathRequest",
        {json_field("filePath", &R::file_path), json_field("sourceLang", &R::source_lang),
            json_field("targetLang", &R::target_lang)}));
    TRY(refuse_nul_in_paths({request.file_path}));
    return request;
}

Result<SaveDialogFilter> JsonReader<SaveDialogFilter>::read(nlohmann::json const& value)
{
    using R = SaveDialogFilter;
    auto filter = TRY(read_json_record<R>(value, "SaveDialogFilter",
        {json_field("name", &R::name), json_field("extensions", &R::extensions)}));
    for (auto const& extension : filter.extensions)
        TRY(refuse_nul_in_paths({extension}));
    return filter;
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
