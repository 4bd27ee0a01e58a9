/*
 * Turns the command-line arguments into a RunOptions in one left-to-right pass. The mode is
 * compared with the other options only after the loop, so "--port 80 --serve" works as well as the
 * reverse order. The first bad argument ends parsing with an error, and a start route is stored
 * only once is_own_route accepts it.
 */
#include "app/run_options.h"

#include <charconv>
#include <string>

namespace qv {

bool is_own_route(std::string_view route)
{
    if (!route.starts_with('/') || route.find("//") != std::string_view::npos || route.find('\\') != std::string_view::npos)
        return false;
    // The cast keeps UTF-8 bytes from 0x80 up from counting as negative, and so below 0x20, where
    // char is signed.
    for (char c : route) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    }
    // A scheme can only hide before the first "/", "?" or "#"; the route begins with "/".
    return route.substr(0, route.find_first_of("?#")).find(':') == std::string_view::npos;
}

Result<RunOptions> parse_run_options(std::span<char const* const> arguments)
{
    RunOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        // An option that needs a value but comes last, such as a lone "--port", ends in the
        // unknown-option error.
        bool const has_value = i + 1 < arguments.size();
        if (argument == "--serve") {
            options.mode = RunOptions::Mode::Serve;
        } else if (argument == "--port" && has_value) {
            std::string_view text = arguments[++i];
            auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), options.port);
            // Refuses 65536 as out of range, and "80x" because parsing stops before the end of the
            // text.
            if (failure != std::errc() || end != text.data() + text.size())
                return error("--port takes a number from 0 to 65535");
        } else if (argument == "--dialog-script" && has_value) {
            options.dialog_script = arguments[++i];
        } else if (argument == "--start-route" && has_value) {
            std::string_view route = arguments[++i];
            if (!is_own_route(route))
                return error("--start-route takes a path of the application's own page, such as /editor/<id>");
            options.start_route = std::string(route);
        } else {
            return error("unknown option " + std::string(argument));
        }
    }
    if (options.mode == RunOptions::Mode::Window && options.port != 0)
        return error("--port goes with --serve");
    if (options.mode == RunOptions::Mode::Serve && options.start_route)
        return error("--start-route goes with the window");
    return options;
}

} // namespace qv
