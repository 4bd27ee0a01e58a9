#pragma once

#include <nlohmann/json.hpp>
#include <optional>

namespace qv {

// An absent value is written as null; the key itself is always present.
template <typename T>
nlohmann::ordered_json optional_json(std::optional<T> const& value)
{
    if (!value)
        return nullptr;
    return *value;
}

} // namespace qv
