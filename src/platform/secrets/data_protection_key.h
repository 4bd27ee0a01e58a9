#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "platform/result.h"

namespace qv {

inline constexpr std::size_t data_protection_key_size = 32;
using DataProtectionKey = std::array<std::uint8_t, data_protection_key_size>;

// $XDG_CONFIG_HOME/quorvin-translate/data-protection.key, else the same under ~/.config.
Result<std::filesystem::path> data_protection_key_path();

// The per-user key, created (mode 0600, folder 0700) with random bytes on first use.
enum class CreateKey { IfMissing, Never };
Result<DataProtectionKey> load_data_protection_key(CreateKey create);

} // namespace qv
