#pragma once

// How a command's result becomes the text of its answer, written once into the answer's envelope
// (command_call.h). Plain values, std::optional (null), std::vector (an array), tasks (written
// field by field) and bytes (an array of numbers 0 to 255, written straight into the text so that
// megabytes of image data never become a JSON tree) are handled here. A body whose answer is too
// large to build as a value first returns a JsonAnswer and writes into it itself. A result record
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
#include "commands/command_call.h"
#include "platform/json/strict_json.h"
#include "platform/paths/file_io.h"

namespace qv {

template <typename T>
struct JsonWriter {
    static nlohmann::ordered_json write(T const& value) { return value; }
};

template <>
struct JsonWriter<ProjectRecord> {
    static nlohmann::ordered_json write(ProjectRecord const& project) { return write_project_json(project); }
};

template <>
struct JsonWriter<AppConfig> {
    static nlohmann::ordered_json write(AppConfig const& config) { return write_app_config_json(config); }
};

// Small whole answers, for the shell's own replies.
std::string reply_ok(std::string_view result_json);
std::string reply_err(std::string_view message);

// A result that the body writes as JSON text itself, straight into the answer.
class JsonAnswer {
public:
    JsonAnswer() : m_text(reply_ok_head) {}
    // Append the result's JSON text here.
    std::string& text() { return m_text; }
    // The whole answer.
    std::string finish() &&
    {
        m_text += reply_tail;
        return std::move(m_text);
    }

private:
    std::string m_text;
};

// Writes bytes as a JSON array of numbers into a text, piece by piece as they are read; the text
// is reserved for the size announced, so a large array is never moved while it grows.
class ByteArrayJson final : public ByteSink {
public:
    explicit ByteArrayJson(std::string& out);
    void expect(std::uint64_t size) override;
    void append(std::string_view bytes) override;
    // Closes the array; nothing may be appended after.
    void finish();

private:
    std::string& m_out;
    bool m_first = true;
};

void append_bytes_json(std::vector<std::uint8_t> const& bytes, std::string& out);

template <typename T>
void append_result_json(T const& value, std::string& out);

template <typename T>
struct ResultText {
    static void append(T const& value, std::string& out) { out += write_json_text(JsonWriter<T>::write(value)); }
};

template <>
struct ResultText<TranslationTask> {
    static void append(TranslationTask const& task, std::string& out) { append_task_json(task, out); }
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

// The whole answer for a result.
template <typename T>
std::string result_answer(T const& value)
{
    std::string out(reply_ok_head);
    append_result_json(value, out);
    out += reply_tail;
    return out;
}

} // namespace qv
