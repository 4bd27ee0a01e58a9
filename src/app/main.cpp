#include <cstdio>
#include <cstdlib>
#include <span>

#include "app/run.h"
#include "app/run_options.h"

int main(int argc, char** argv)
{
    auto options = qv::parse_run_options(std::span<char const* const>(argv + 1, argc - 1));
    if (!options.ok()) {
        std::fprintf(stderr, "%s\nusage: QuorvinTranslate [--serve [--port N]] [--dialog-script FILE] [--start-route /path]\n",
            options.error().c_str());
        return 2;
    }
    int const code = qv::run(options.value());
    // Task workers may still be running on detached threads: the process ends without destroying
    // the static objects they use.
    std::fflush(nullptr);
    std::_Exit(code);
}
