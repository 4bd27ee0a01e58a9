#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qv {

// One answer of the app or asset scheme, the same under both front ends.
struct SchemeResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

} // namespace qv
