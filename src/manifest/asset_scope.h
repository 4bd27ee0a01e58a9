#pragma once

#include <filesystem>
#include <vector>

#include "platform/result.h"

namespace qv {

// The folders whose files the `asset` scheme may serve, each with everything below it: the data
// folder, the legacy per-user folder, the per-user local data folder and the resource folder.
class AssetScope {
public:
    explicit AssetScope(std::vector<std::filesystem::path> roots) : m_roots(std::move(roots)) {}

    // Built from the folders of this machine and user; a folder that cannot be determined is left out.
    static AssetScope for_this_user();

    // True when the path, resolved to its canonical form (links followed, `..` removed), lies in
    // one of the folders, also resolved. A path that does not exist is judged by its existing
    // part, so a missing file inside the scope can still be told apart from one outside it.
    bool allows(std::filesystem::path const& path) const;

    std::vector<std::filesystem::path> const& roots() const { return m_roots; }

private:
    std::vector<std::filesystem::path> m_roots;
};

// $XDG_DATA_HOME/<identifier>, else ~/.local/share/<identifier>: the user's own application folder
// (the webview keeps its data there).
Result<std::filesystem::path> app_local_data_dir();

} // namespace qv
