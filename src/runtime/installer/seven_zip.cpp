/*
 * Unpacks a 7z archive by running an external tool that lies beside the running executable. The
 * archive's first bytes are checked before the output folder is created or a process started, so a
 * saved error page is reported as such and not as a tool failure. The tool's path is remembered
 * for the whole process after the first successful lookup; a failed lookup is not, so a tool put
 * in place later is still found. When the tool fails, its own output becomes the detail of the
 * error text.
 */
#include "runtime/installer/seven_zip.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include <fmt/format.h>

#include "platform/os_error.h"
#include "platform/paths/file_ops.h"
#include "platform/paths/private_temp_dir.h"
#include "platform/process/child_process.h"
#include "platform/process/unique_fd.h"
#include "platform/text.h"

namespace qv {

namespace {

constexpr std::string_view signature("7z\xBC\xAF\x27\x1C", 6);

struct RememberedTool {
    std::mutex mutex;
    std::optional<std::filesystem::path> path;
};

RememberedTool& remembered_tool()
{
    static RememberedTool tool;
    return tool;
}

std::optional<std::filesystem::path> executable_dir()
{
    std::error_code failed;
    auto executable = std::filesystem::canonical("/proc/self/exe", failed);
    // Resolving the path needs the file to exist, which fails if the executable was deleted or
    // replaced while running. The link's text can still be read then. Linux adds " (deleted)" to
    // the file name in that case, which does no harm because only the parent folder is used.
    if (failed)
        executable = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed || !executable.has_parent_path())
        return std::nullopt;
    return executable.parent_path();
}

std::string output_text(std::string_view bytes)
{
    return std::string(trim(lossy_utf8(bytes)));
}

std::string failure_detail(CapturedOutput const& output)
{
    // The first source with something to say wins: the error stream, the normal output, the exit
    // code, then the status text. With both streams blank and exit code 2, the detail is "exit
    // code 2".
    if (auto text = output_text(output.stderr_bytes); !text.empty())
        return text;
    if (auto text = output_text(output.stdout_bytes); !text.empty())
        return text;
    if (auto code = output.status.code())
        return fmt::format("exit code {}", *code);
    return output.status.text();
}

} // namespace

Result<void> check_7z_archive(std::filesystem::path const& archive)
{
    std::error_code failed;
    if (!std::filesystem::is_regular_file(archive, failed))
        return error(fmt::format("7z 压缩包不存在: {}", path_text(archive)));
    auto size = std::filesystem::file_size(archive, failed);
    if (failed)
        return error(os_error_text(failed));
    // A file of 5 bytes is refused here with its size; one of 6 bytes goes on to the comparison.
    if (size < signature.size())
        return error(fmt::format("压缩包过小或下载不完整（{} 字节）", size));

    UniqueFd file(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return error(last_os_error_text());
    std::string head(signature.size(), '\0');
    std::size_t filled = 0;
    // A read may return fewer bytes than asked for or be interrupted by a signal, so it is
    // repeated until the buffer is full. A count of zero means the file ended early, which can
    // still happen if it shrank after its size was taken.
    while (filled < head.size()) {
        auto count = ::read(file.get(), head.data() + filled, head.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return error(last_os_error_text());
        if (count == 0)
            return error("failed to fill whole buffer");
        filled += static_cast<std::size_t>(count);
    }
    if (head != signature)
        return error("文件不是有效的 7z 压缩包（可能下载到了错误页面）");
    return {};
}

std::optional<std::filesystem::path> find_seven_zip_tool_in(std::filesystem::path const& folder)
{
    // The order of the names is the priority. An error while looking at one name counts as absent,
    // and the next is tried.
    for (auto name : seven_zip_tool_names) {
        std::error_code failed;
        auto candidate = folder / name;
        if (std::filesystem::is_regular_file(candidate, failed))
            return candidate;
    }
    return std::nullopt;
}

Result<std::filesystem::path> seven_zip_tool()
{
    auto& tool = remembered_tool();
    {
        // The lock is released before the search, so two first callers may both search. The second
        // check before storing keeps whichever path came first, and both return that one. A
        // remembered path is not looked at again.
        std::lock_guard guard(tool.mutex);
        if (tool.path)
            return *tool.path;
    }
    std::optional<std::filesystem::path> found;
    if (auto folder = executable_dir())
        found = find_seven_zip_tool_in(*folder);
    if (!found)
        return error(fmt::format("未找到内置 {}。请在 {} 下放置 7zz 后重新打包。", "7zz", QV_SEVEN_ZIP_BUILD_DIR));
    std::lock_guard guard(tool.mutex);
    if (!tool.path)
        tool.path = *found;
    return *tool.path;
}

std::string seven_zip_failure_text(std::string_view archive_argument, std::filesystem::path const& output_dir,
    std::string_view detail, std::filesystem::path const& temp_dir)
{
    auto text = fmt::format("7z 解压失败: {} -> {} ({})", archive_argument, path_text(output_dir), detail);
    auto lowered = ascii_lowercase(detail);
    // Matching ignores ASCII case, and one match is enough: a detail with both "Cannot open output
    // file" and "Permission denied" gets the hint once, because the loop stops.
    for (auto words : { "cannot open output file", "ucrtbase.dll", "permission denied", "access is denied" }) {
        if (lowered.find(words) != std::string::npos) {
            text += fmt::format("\n\n提示：Windows 无法写入运行环境文件（常见于 ucrtbase.dll 被占用或被安全软件拦截）。"
                                "请完全退出应用后重试；若仍失败，请暂时关闭杀毒/实时防护，或手动删除目录 {} 后再次点击「重试下载」。",
                path_text(temp_dir / "quorvin-translate"));
            break;
        }
    }
    return text;
}

Result<void> extract_7z_archive(std::filesystem::path const& archive, std::filesystem::path const& output_dir)
{
    TRY(check_7z_archive(archive));
    auto tool = TRY(seven_zip_tool());

    std::error_code failed;
    auto archive_path = std::filesystem::canonical(archive, failed);
    // If resolving fails, the path is used as given. A resolved path starts with a slash, so the
    // tool cannot take it for a switch.
    auto archive_argument = path_text(failed ? archive : archive_path);

    TRY(create_dirs(output_dir));
    // Resolving needs an existing folder, which is why it is created just before. Unlike for the
    // archive, a failure here ends the extraction.
    auto output_path = std::filesystem::canonical(output_dir, failed);
    if (failed)
        return error(fmt::format("无法解析解压目录 {}: {}", path_text(output_dir), os_error_text(failed)));
    auto output_argument = path_text(output_path);
    if (!output_argument.ends_with('/'))
        output_argument += '/';

    ChildCommand command;
    command.program = tool;
    // `x` keeps the folder structure, and `-o` takes its folder with no space between. `-y` and
    // `-aoa` answer prompts and overwrite existing files, so the tool does not stop for an answer
    // that the empty input could not give.
    command.arguments = { "x", archive_argument, "-o" + output_argument, "-y", "-aoa", "-bb1", "-bd" };
    command.stdin_mode = StdinMode::Empty;
    auto child = ChildProcess::spawn(command);
    if (!child.ok())
        return error(fmt::format("无法运行 {}: {}", path_text(tool), child.error()));
    auto output = child.value().collect_output();
    if (!output.ok())
        return error(fmt::format("无法运行 {}: {}", path_text(tool), output.error()));
    if (output.value().status.success())
        return {};

    // The hint names the staging root inside the private temporary folder; without one it names /tmp.
    auto temp_dir = private_temp_dir();
    return error(seven_zip_failure_text(archive_argument, output_dir, failure_detail(output.value()),
        temp_dir.ok() ? temp_dir.value() : std::filesystem::temp_directory_path(failed)));
}

} // namespace qv
