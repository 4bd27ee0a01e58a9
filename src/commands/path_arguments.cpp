#include "commands/path_arguments.h"

#include <algorithm>
#include <array>

namespace qv {

namespace {

constexpr std::array<std::string_view, 7> path_keys {
    "path", "paths", "destination", "imagePath", "maskPath", "outputPath", "defaultName"};

Result<void> refuse_nul(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return error("a path or file name cannot contain a NUL character");
    return {};
}

} // namespace

Result<void> refuse_nul_in_paths(std::initializer_list<std::string_view> texts)
{
    for (auto text : texts)
        TRY(refuse_nul(text));
    return {};
}

Result<void> refuse_nul_in_path_argument(std::string_view key, nlohmann::json const& value)
{
    if (std::find(path_keys.begin(), path_keys.end(), key) == path_keys.end())
        return {};
    if (value.is_string())
        return refuse_nul(value.get_ref<std::string const&>());
    if (value.is_array()) {
        for (auto const& item : value) {
            if (item.is_string())
                TRY(refuse_nul(item.get_ref<std::string const&>()));
        }
    }
    return {};
}

} // namespace qv
