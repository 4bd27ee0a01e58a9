#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/run.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: QuorvinTranslate [--serve [--port N] [--dialog-script FILE]]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    qv::RunOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--serve") {
            options.mode = qv::RunOptions::Mode::Serve;
        } else if (argument == "--port" && i + 1 < argc) {
            std::string_view text = argv[++i];
            auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), options.port);
            if (failure != std::errc() || end != text.data() + text.size())
                return usage();
        } else if (argument == "--dialog-script" && i + 1 < argc) {
            options.dialog_script = argv[++i];
        } else {
            return usage();
        }
    }
    if (options.mode == qv::RunOptions::Mode::Window && (options.port != 0 || options.dialog_script))
        return usage();
    int const code = qv::run(options);
    // Task workers may still be running on detached threads: the process ends without destroying
    // the static objects they use.
    std::fflush(nullptr);
    std::_Exit(code);
}
