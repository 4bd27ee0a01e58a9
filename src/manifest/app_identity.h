#pragma once

#include <string_view>

namespace qv {

// Who the application is, compiled in; nothing of it is read at run time.
struct AppIdentity {
    std::string_view product_name;
    std::string_view executable_name;
    std::string_view version;
    std::string_view identifier;
};

inline constexpr AppIdentity app_identity {
    .product_name = "岚舟图片翻译",
    .executable_name = "QuorvinTranslate",
    .version = "1.4.1",
    .identifier = "com.quorvin.translate",
};

// The one window, created when the shell starts. The system places it (it is not centred) and it
// has no size limits.
struct WindowSettings {
    std::string_view label;
    std::string_view url;
    std::string_view title;
    int width;
    int height;
};

inline constexpr WindowSettings main_window_settings {
    .label = "main",
    .url = "index.html",
    .title = app_identity.product_name,
    .width = 1300,
    .height = 800,
};

} // namespace qv
