#pragma once

#include <filesystem>
#include <string>

namespace qv::testing {

// Packs everything inside `folder` into a new 7z archive with the system's 7zz.
void make_7z_archive(std::filesystem::path const& folder, std::filesystem::path const& archive);

// A tiny stand-in for the Python environment: the interpreter and a library file under
// envs/quorvin-translate, below `root`.
void write_fake_environment(std::filesystem::path const& root);

// Lower-case hex SHA-256 of a file.
std::string sha256_hex_of_file(std::filesystem::path const& file);

} // namespace qv::testing
