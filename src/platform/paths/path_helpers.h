#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace qv {

// Copies a folder tree: folders by recursion, links as links (never followed), other entries as
// files replacing files of the same name. The first failure ends the copy with its error text;
// what was copied before stays.
Result<void> copy_dir_recursive(std::filesystem::path const& source, std::filesystem::path const& target);

// The path's text. Linux paths carry no verbatim prefix, so this is the lossy text.
std::string path_text_without_verbatim(std::filesystem::path const& path);

// The canonical form's text, or the path's own text when it cannot be canonicalised.
std::string canonical_path_text(std::filesystem::path const& path);

// Text under which two spellings of one path compare equal: both kinds of slash become `\` and
// trailing separators go. Letter case is kept, since Linux file names are case-sensitive.
std::string path_compare_key(std::filesystem::path const& path);

// Whether `path` is `folder` or lies under it, compared component by component without touching
// the file system (so a folder "data2" does not lie inside a sibling "data").
bool is_path_within(std::filesystem::path const& folder, std::filesystem::path const& path);

// Whether a path has a `..` component.
bool has_parent_component(std::filesystem::path const& path);

} // namespace qv
