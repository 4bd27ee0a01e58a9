#include "shell/core/scripted_dialogs.h"

#include "platform/json/strict_json.h"
#include "platform/paths/file_io.h"
#include "shell/core/script_log.h"

namespace qv {

struct ScriptedDialogs::Answer {
    nlohmann::json value; // null when cancelled
};

namespace {

nlohmann::json filters_json(std::vector<FileFilter> const& filters)
{
    auto list = nlohmann::json::array();
    for (auto const& filter : filters)
        list.push_back({{"name", filter.name}, {"extensions", filter.extensions}});
    return list;
}

} // namespace

ScriptedDialogs::Answer ScriptedDialogs::next_answer(std::string const& kind, std::string const& log_line)
{
    std::lock_guard lock(m_mutex);
    auto index = m_calls[kind]++;
    append_script_log(m_script, log_line);
    auto script = read_file_bytes(m_script);
    if (!script.ok())
        return {};
    auto parsed = parse_json_strict(script.value());
    if (!parsed.ok() || !parsed.value().is_object())
        return {};
    auto list = parsed.value().find(kind);
    if (list == parsed.value().end() || !list->is_array() || index >= list->size())
        return {};
    return {(*list)[index]};
}

std::vector<std::filesystem::path> ScriptedDialogs::open_files(std::vector<FileFilter> const& filters,
    FileSelection selection)
{
    auto answer = next_answer("openFiles",
        write_json_text(nlohmann::json {{"kind", "openFiles"}, {"filters", filters_json(filters)},
            {"multiple", selection == FileSelection::Multiple}}));
    std::vector<std::filesystem::path> paths;
    if (auto list = read_json<std::vector<std::string>>(answer.value); list.ok()) {
        for (auto const& path : list.value())
            paths.emplace_back(path);
    }
    return paths;
}

std::optional<std::filesystem::path> ScriptedDialogs::pick_folder()
{
    auto answer = next_answer("pickFolder", R"({"kind":"pickFolder"})");
    if (!answer.value.is_string())
        return std::nullopt;
    return std::filesystem::path(answer.value.get<std::string>());
}

std::optional<std::filesystem::path> ScriptedDialogs::save_file(std::string const& suggested_name,
    std::vector<FileFilter> const& filters)
{
    auto answer = next_answer("saveFile",
        write_json_text(nlohmann::json {
            {"kind", "saveFile"}, {"suggestedName", suggested_name}, {"filters", filters_json(filters)}}));
    if (!answer.value.is_string())
        return std::nullopt;
    return std::filesystem::path(answer.value.get<std::string>());
}

void ScriptedDialogs::show_message(MessageBox const& message)
{
    next_answer("message",
        write_json_text(nlohmann::json {{"kind", "message"}, {"title", message.title}, {"message", message.message}}));
}

} // namespace qv
