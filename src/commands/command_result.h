#pragma once

// How a command's result becomes the JSON text of its answer. Plain values, std::optional (null),
// std::vector (an array) and bytes (an array of numbers 0 to 255, written straight into the text
// so that megabytes of image data never become a JSON tree) are handled here; a result record
// adds one specialisation that gives its JSON form:
//
//   template <> struct JsonWriter<EngineWarmupStatus> {
//       static nlohmann::ordered_json write(EngineWarmupStatus const& status) { return ...; }
//   };

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/config_store.h"
#include "db/project_record.h"
#include "db/task_record.h"
#include "platform/json/strict_json.h"

namespace qv {

template <typename T>
struct JsonWriter {
    static nlohmann::ordered_json write(T const& value) { return value; }
};

template <>
struct JsonWriter<TranslationTask> {
    static nlohmann::ordered_json write(TranslationTask const& task) { return write_task_json(task); }
};

template <>
struct JsonWriter<ProjectRecord> {
    static nlohmann::ordered_json write(ProjectRecord const& project) { return write_project_json(project); }
};

template <>
struct JsonWriter<AppConfig> {
    static nlohmann::ordered_json write(AppConfig const& config) { return write_app_config_json(config); }
};

void append_bytes_json(std::vector<std::uint8_t> const& bytes, std::string& out);

template <typename T>
void append_result_json(T const& value, std::string& out);

template <typename T>
struct ResultText {
    static void append(T const& value, std::string& out) { out += write_json_text(JsonWriter<T>::write(value)); }
};

template <>
struct ResultText<std::vector<std::uint8_t>> {
    static void append(std::vector<std::uint8_t> const& bytes, std::string& out) { append_bytes_json(bytes, out); }
};

template <typename T>
struct ResultText<std::optional<T>> {
    static void append(std::optional<T> const& value, std::string& out)
    {
        if (value)
            append_result_json(*value, out);
        else
            out += "null";
    }
};

template <typename T>
struct ResultText<std::vector<T>> {
    static void append(std::vector<T> const& items, std::string& out)
    {
        out += '[';
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0)
                out += ',';
            append_result_json(items[i], out);
        }
        out += ']';
    }
};

template <typename T>
void append_result_json(T const& value, std::string& out)
{
    ResultText<T>::append(value, out);
}

template <typename T>
std::string result_json(T const& value)
{
    std::string out;
    append_result_json(value, out);
    return out;
}

} // namespace qv
