#include "engine/service_token.h"

#include <fmt/format.h>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>

#include "platform/os_error.h"
#include "platform/paths/file_ops.h"
#include "platform/text.h"
#include "state/app_paths.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

Result<std::string> random_token()
{
    unsigned char bytes[32];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        auto const count = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return error(last_os_error_text());
        filled += static_cast<std::size_t>(count);
    }
    std::string token;
    for (unsigned char const byte : bytes)
        token += fmt::format("{:02x}", byte);
    return token;
}

} // namespace

Result<std::string> local_service_token(fs::path const& data_dir)
{
    static std::mutex creating;
    std::lock_guard guard(creating);
    fs::path const file = data_dir / "services.token";
    if (auto stored = read_file_bytes(file); stored.ok()) {
        auto const token = trim(stored.value());
        if (!token.empty()) {
            ::chmod(file.c_str(), 0600);
            return std::string(token);
        }
    }
    std::string token = TRY(random_token());
    TRY(create_dirs(data_dir));
    TRY(write_private_file(file, token));
    return token;
}

Result<std::string> local_service_token()
{
    auto data_dir = TRY(app_data_dir());
    return local_service_token(data_dir);
}

} // namespace qv
