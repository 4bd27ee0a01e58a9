#include "shell/core/script_log.h"

#include <fstream>
#include <mutex>

namespace qv {

void append_script_log(std::filesystem::path const& script, std::string const& line)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::ofstream(script.string() + ".log", std::ios::app) << line << '\n';
}

} // namespace qv
