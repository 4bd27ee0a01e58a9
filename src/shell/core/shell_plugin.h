#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace qv {

class ShellApp;

// A group of shell operations the page may call as "name.operation" (gated by the permission table).
class ShellPlugin {
public:
    virtual ~ShellPlugin() = default;

    virtual std::string_view name() const = 0;
    // Script run in the page before its own scripts, or empty.
    virtual std::string init_script() const { return {}; }
    // An operation this plugin does not know fails with shell_operation_not_found(operation).
    virtual Result<nlohmann::json> call(ShellApp& app, std::string_view operation, nlohmann::json const& args) = 0;
};

std::string shell_operation_not_allowed(std::string_view operation);
std::string shell_operation_not_found(std::string_view operation);

} // namespace qv
