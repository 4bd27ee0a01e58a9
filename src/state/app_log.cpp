#include "state/app_log.h"

#include "platform/os_error.h"
#include "platform/paths/file_io.h"
#include "platform/process/unique_fd.h"
#include "platform/text.h"
#include "platform/timestamps.h"
#include "state/app_paths.h"
#include "state/app_version.h"
#include "state/ui_language.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fmt/format.h>

namespace qv {

namespace fs = std::filesystem;

namespace {

fs::path logs_dir(fs::path const& data_dir) { return data_dir / "logs"; }

void report(std::string const& text) { std::fputs((text + "\n").c_str(), stderr); }

} // namespace

void app_log(fs::path const& data_dir, std::string_view category, std::string_view message)
{
    fs::path const folder = logs_dir(data_dir);
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        report(fmt::format("[app_log] failed to create {}", path_text(folder)));
        return;
    }
    std::string const line
        = fmt::format("{} [{}] {}\n", local_log_time(std::chrono::system_clock::now()), category, message);
    fs::path const file = folder / "app.log";
    UniqueFd const fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        report(fmt::format("[app_log] failed to open {}: {}", path_text(file), last_os_error_text()));
        return;
    }
    if (!write_all(fd.get(), line).ok())
        report(fmt::format("[app_log] failed to write {}", path_text(file)));
}

DiagnosticLogPaths diagnostic_log_paths(fs::path const& data_dir)
{
    fs::path const folder = logs_dir(data_dir);
    return {path_text(folder), path_text(folder / "app.log"), path_text(folder / "services.log")};
}

void log_startup_info(fs::path const& data_dir)
{
    auto const storage = app_data_dir();
    std::string const python_storage
        = storage.ok() ? path_text(storage.value()) : fmt::format("<error:{}>", storage.error());
    auto const language = read_ui_language(data_dir);
    // There is no application bundle with its own fonts on Linux, so the bundle fields are fixed.
    app_log(data_dir, "startup",
        fmt::format("version={} mas=false data_dir={} python_storage={} program_data_python=true ui_language={} "
                    "cloud_api={} bundled_fonts_dir=<missing> fonts_sample=n/a",
            app_version(), path_text(data_dir), python_storage,
            language ? *language : std::string(default_ui_language), current_cloud_api_base_url()));
}

} // namespace qv
