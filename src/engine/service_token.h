#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace qv {

// The secret the local services require on every request, so that no other local process can pose
// as one of them or use them. Kept in the data folder's services.token (mode 0600) and created
// there on first need.
Result<std::string> local_service_token();
Result<std::string> local_service_token(std::filesystem::path const& data_dir);

inline constexpr char const* service_token_variable = "QUORVIN_SERVICE_TOKEN";

} // namespace qv
