#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace qv {

inline constexpr std::string_view default_ui_language = "zh-CN";

// The stored UI language: the trimmed content of `ui_language` in the data folder; absent when the
// file is missing, unreadable, not UTF-8 or blank.
std::optional<std::string> read_ui_language(std::filesystem::path const& data_dir);

// Stores the trimmed tag, creating the data folder when needed.
Result<void> write_ui_language(std::filesystem::path const& data_dir, std::string_view tag);

// The first of the two variables that holds an address once cleaned (blanks, leading `=` and
// trailing `/` removed).
std::optional<std::string> read_base_url_env(std::string_view first_name, std::string_view second_name);

// The cloud API address for a language: exactly "zh-CN" reads the _ZH_CN variables, any other tag
// the _INTL ones; the built-in default when neither gives one.
std::string cloud_api_base_url_for_language(std::string_view tag);

// Chooses the address for the language, keeps it for the process, exports it as
// QUORVIN_CLOUD_API_BASE_URL and returns it.
std::string apply_cloud_api_base_url(std::string_view tag);

// The address last applied, or the one for "zh-CN" before any was applied.
std::string current_cloud_api_base_url();

// Applies the stored UI language (or "zh-CN") at start-up.
void init_cloud_api_base_url(std::filesystem::path const& data_dir);

} // namespace qv
