/*
 * Recognises an unpacked runtime, copies it into the data folder and clears the staging folder
 * away. A runtime is either a `helpers` tree or an `envs` tree, and `helpers` is tried first both
 * when recognising and when installing. The root that the search returns is what the install step
 * expects, and the copied result is checked again before success is reported. Installing an `envs`
 * tree moves the interpreter within the staging folder, so the same staging folder cannot be
 * installed a second time.
 */
#include "runtime/installer/runtime_layout.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "platform/os_error.h"
#include "platform/paths/app_folders.h"
#include "platform/paths/file_ops.h"
#include "platform/paths/path_helpers.h"
#include "platform/text.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr char const* layout_invalid = "runtime_bundle_layout_invalid";

fs::path helpers_programs(fs::path const& helpers)
{
    return helpers / "runtime.app" / "Contents" / "MacOS";
}

bool helpers_complete(fs::path const& helpers)
{
    return qv::is_regular_file(helpers_programs(helpers) / "services") && qv::is_regular_file(helpers_programs(helpers) / "worker");
}

// One entry copied as itself: a link as a link, anything else as a file replacing the target.
Result<void> copy_entry(fs::path const& source, fs::path const& target)
{
    std::error_code failed;
    fs::create_directories(target.parent_path(), failed);
    // The status of the link itself is read, as following it would copy its target instead. If
    // that read fails, the else branch is skipped too because `failed` is set, and the error comes
    // out at the end.
    if (!failed && fs::is_symlink(fs::symlink_status(source, failed))) {
        // copy_symlink does not replace an existing target, so the old one has to go first.
        // Removing a target that is not there is no error.
        fs::remove(target, failed);
        if (!failed)
            fs::copy_symlink(source, target, failed);
    } else if (!failed) {
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, failed);
    }
    if (failed)
        return error(os_error_text(failed));
    return {};
}

Result<void> install_helpers(AppPaths const& paths, fs::path const& root)
{
    auto target = paths.runtime_root_dir() / "helpers";
    std::error_code failed;
    // Clears the previous tree so that files the new bundle no longer has do not stay behind. A
    // missing folder is no error here. From this point until the copy ends, no complete `helpers`
    // tree is installed.
    fs::remove_all(target, failed);
    if (failed)
        return error(os_error_text(failed));
    TRY(copy_dir_recursive(root / "helpers", target));
    if (!helpers_complete(target))
        return error(layout_invalid);
    return {};
}

Result<void> install_envs(AppPaths const& paths, fs::path const& root)
{
    auto installed_interpreter = paths.runtime_python_exe();
    auto bundled_interpreter = root / runtime_python_relative_path();
    std::error_code failed;
    fs::remove(installed_interpreter, failed);
    if (failed)
        return error(os_error_text(failed));

    // The bundle's interpreter waits beside the tree (still inside the private staging folder) while
    // the rest is copied.
    auto held_back = root / ".interpreter-copied-last";
    // Moving the interpreter out of `envs` is what keeps it out of the recursive copy below. Both
    // names lie under `root`.
    fs::rename(bundled_interpreter, held_back, failed);
    if (failed)
        return error(os_error_text(failed));
    TRY(copy_dir_recursive(root / "envs", paths.runtime_root_dir() / "envs"));
    TRY(copy_entry(held_back, installed_interpreter));
    if (!paths.runtime_python_exists())
        return error(layout_invalid);
    return {};
}

} // namespace

Result<void> has_runtime_layout(fs::path const& folder)
{
    if (is_real_dir(folder / "helpers") && helpers_complete(folder / "helpers"))
        return {};
    if (qv::is_regular_file(folder / runtime_python_relative_path()))
        return {};
    return error(layout_invalid);
}

Result<fs::path> find_runtime_root(fs::path const& staging_dir)
{
    // An archive may hold the runtime at its top level or inside one wrapping folder. Nothing
    // deeper is searched: `a/envs` below the staging folder is found, `a/b/envs` is not.
    if (has_runtime_layout(staging_dir).ok())
        return staging_dir;
    std::error_code failed;
    fs::directory_iterator entries(staging_dir, failed);
    if (failed)
        return error(os_error_text(failed));
    std::vector<fs::path> candidates;
    for (auto it = entries; it != fs::directory_iterator(); it.increment(failed)) {
        if (failed)
            return error(os_error_text(failed));
        auto const& path = it->path();
        auto const name = path.filename().native();
        bool skipped = is_valid_utf8(name) && (name == ".git" || name == ".github" || name == "__MACOSX");
        if (!skipped && is_real_dir(path))
            candidates.push_back(path);
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop without
    // another pass through its body, so the error has to be checked here as well.
    if (failed)
        return error(os_error_text(failed));
    // std::filesystem::path compares component by component, each by its bytes.
    std::sort(candidates.begin(), candidates.end());
    // Directory order is unspecified; going through the sorted list makes the choice repeatable
    // when more than one folder qualifies.
    for (auto const& candidate : candidates) {
        if (has_runtime_layout(candidate).ok())
            return candidate;
    }
    return error(layout_invalid);
}

Result<void> install_runtime_files(AppPaths const& paths, fs::path const& root)
{
    TRY(create_dirs(paths.runtime_root_dir()));
    // A top-level link would have the copy walk whatever it points at, outside the bundle.
    if (is_real_dir(root / "helpers"))
        return install_helpers(paths, root);
    // Reached only when there is no real `helpers` folder, so a bundle with both trees gets only
    // its helpers installed.
    if (is_real_dir(root / "envs"))
        return install_envs(paths, root);
    return error(layout_invalid);
}

Result<void> remove_staging_dir(fs::path const& folder)
{
    std::error_code failed;
    if (!fs::exists(fs::symlink_status(folder, failed)))
        return {};
    // Files and folders made read-only by the archive would stop the removal; the outcome of this
    // walk is ignored, as the removal reports what still fails.
    if (is_real_dir(folder)) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, failed);
        // The loop body runs before the iterator descends, so a sub-folder its owner could not
        // list gets its permissions in time to be entered. The folder itself was given them just
        // above for the same reason.
        for (auto it = fs::recursive_directory_iterator(folder, failed); !failed && it != fs::recursive_directory_iterator();
             it.increment(failed)) {
            std::error_code ignored;
            auto status = it->symlink_status(ignored);
            // Links are passed over because changing permissions follows them and would alter a
            // file outside the staging folder.
            if (fs::is_directory(status))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            else if (!fs::is_symlink(status))
                fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(folder, failed);
    if (!failed)
        return {};
    // A removal that reported an error still counts as done when the folder is gone, for example
    // because something else removed it meanwhile. The separate code keeps the removal's own error
    // for the message.
    std::error_code probe;
    if (!fs::exists(fs::symlink_status(folder, probe)))
        return {};
    return error(fmt::format("无法清理临时解压目录 {}: {}", path_text(folder), os_error_text(failed)));
}

} // namespace qv
