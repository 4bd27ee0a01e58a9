/*
 * Builds the archives, folder trees and digests that the installer tests feed to the code under
 * test. The usual order is to write a tree, pack it, then hash the finished archive.
 */
#include "runtime/bundle_fixtures.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/process/child_process.h"
#include "support/temp_dir.h"

namespace qv::testing {

void make_7z_archive(std::filesystem::path const& folder, std::filesystem::path const& archive)
{
    ChildCommand command;
    command.program = "/usr/bin/7zz";
    // Names are resolved from `folder`, so the archive holds its contents without the folder
    // itself, and `archive` should be an absolute path.
    command.arguments = { "a", "-t7z", "-bd", archive.string(), "*" };
    command.working_dir = folder;
    command.stdin_mode = StdinMode::Empty;
    auto child = ChildProcess::spawn(command);
    // A failed ASSERT leaves this function only; the calling test goes on.
    ASSERT_TRUE(child.ok()) << child.error();
    auto output = child.value().collect_output();
    ASSERT_TRUE(output.ok()) << output.error();
    ASSERT_TRUE(output.value().status.success()) << output.value().stderr_bytes;
}

void write_fake_environment(std::filesystem::path const& root)
{
    write_file(root / "envs/quorvin-translate/bin/python3", "#!/bin/sh\necho fake python\n");
    write_file(root / "envs/quorvin-translate/lib/python3.11/encodings/__init__.py", "# codecs\n");
}

std::string sha256_hex_of_file(std::filesystem::path const& file)
{
    auto bytes = read_file(file);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size());
    std::string hex;
    // Two digits per byte keep leading zeros: 10 becomes "0a", so the result is 64 characters
    // long.
    for (auto byte : digest)
        hex += fmt::format("{:02x}", byte);
    return hex;
}

} // namespace qv::testing
