#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace qv::testing {

// Sets (or, with nullopt, removes) an environment variable and restores the earlier value when it
// goes out of scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string_view> value)
        : m_name(std::move(name))
        , m_previous(env_var(m_name))
    {
        apply(value);
    }
    ~ScopedEnv() { apply(m_previous); }
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;

private:
    void apply(std::optional<std::string_view> value)
    {
        if (value)
            (void)set_env_var(m_name, *value);
        else
            remove_env_var(m_name);
    }

    std::string m_name;
    std::optional<std::string> m_previous;
};

} // namespace qv::testing
