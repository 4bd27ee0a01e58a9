#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;

// The user's languages as gettext orders them: the entries of LANGUAGE when it names any, else
// the first of LC_ALL, LC_MESSAGES and LANG that is set. Each becomes a language tag ("zh_TW.UTF-8"
// gives "zh-TW"); C and POSIX name no language and are left out, as are repeats.
std::vector<std::string> system_languages(EnvLookup const& lookup);

// The same, read from the process environment.
std::vector<std::string> system_languages();

} // namespace qv
