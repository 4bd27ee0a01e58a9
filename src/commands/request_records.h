#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/config_store.h"
#include "platform/json/json_read.h"
#include "platform/result.h"

namespace qv {

// The structured arguments of the task-creating commands, of set_app_config and of the save
// dialog. Readers give the fields their types only; what the values must mean is for the bodies.

struct CreateTranslationTaskRequest {
    std::string file_name;
    std::string source_lang;
    std::string target_lang;
    std::vector<std::uint8_t> image_bytes;
};

struct CreateBatchTranslationRequest {
    std::vector<std::string> file_paths;
    std::string source_lang;
    std::string target_lang;
    std::string save_mode;
    std::optional<std::string> output_dir;
};

struct CreateCloudTranslationTaskRequest {
    std::string file_name;
    std::optional<std::string> file_path;
    std::string source_lang;
    std::string target_lang;
    std::string model_key;
    bool ignore_product = false;
    std::string access_token;
    std::vector<std::uint8_t> image_bytes;
};

struct CreateCloudTranslationTasksRequest {
    std::vector<CreateCloudTranslationTaskRequest> items;
    std::optional<std::string> save_mode;
    std::optional<std::string> output_dir;
};

struct CreateTranslationTaskFromPathRequest {
    std::string file_path;
    std::string source_lang;
    std::string target_lang;
};

struct SaveDialogFilter {
    std::string name;
    std::vector<std::string> extensions;
};

template <>
struct JsonReader<CreateTranslationTaskRequest> {
    static Result<CreateTranslationTaskRequest> read(nlohmann::json const& value);
};
template <>
struct JsonReader<CreateBatchTranslationRequest> {
    static Result<CreateBatchTranslationRequest> read(nlohmann::json const& value);
};
template <>
struct JsonReader<CreateCloudTranslationTaskRequest> {
    static Result<CreateCloudTranslationTaskRequest> read(nlohmann::json const& value);
};
template <>
struct JsonReader<CreateCloudTranslationTasksRequest> {
    static Result<CreateCloudTranslationTasksRequest> read(nlohmann::json const& value);
};
template <>
struct JsonReader<CreateTranslationTaskFromPathRequest> {
    static Result<CreateTranslationTaskFromPathRequest> read(nlohmann::json const& value);
};
template <>
struct JsonReader<SaveDialogFilter> {
    static Result<SaveDialogFilter> read(nlohmann::json const& value);
};
template <>
struct JsonReader<AppConfig> {
    static Result<AppConfig> read(nlohmann::json const& value);
};

} // namespace qv
