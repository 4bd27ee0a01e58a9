/*
 * Writes small .env files, loads them with load_env_file and reads the result back from the
 * process environment. Because the environment is shared by the whole process, the tests fix the
 * variables they use with ScopedEnv before loading. Values already present take priority over the
 * file, which also makes the first of several loaded files win. Certain VITE_ names additionally
 * set a QUORVIN_ variable with the same ending.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/environment.h"
#include "state/env_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

using namespace std::string_literals;
using Expected = std::map<std::string, std::optional<std::string>>;

// An expected std::nullopt means the variable stays unset, which differs from being set to an
// empty string: both QV_T_A= and QV_T_B="" leave nothing behind.
TEST(EnvFile, LinesAreReadByTheirOwnRules)
{
    // Equals signs are dropped only at the start of a value: ==value gives value, but =a=b== gives
    // a=b==. Blanks are trimmed inside double quotes too, while single quotes remain part of the
    // value.
    struct Case {
        char const* name;
        std::string content;
        Expected expected;
    } const cases[] = {
        {"blanks and quotes", " QV_T_A = \"  value \" \n", {{"QV_T_A", "value"}}},
        {"doubled equals", "QV_T_A==value\n", {{"QV_T_A", "value"}}},
        {"equals inside quotes", "QV_T_A=\"= value\"\n", {{"QV_T_A", "value"}}},
        {"further equals kept", "QV_T_A=a=b==\n", {{"QV_T_A", "a=b=="}}},
        {"nothing after equals", "QV_T_A=\nQV_T_B=\"\"\n", {{"QV_T_A", std::nullopt}, {"QV_T_B", std::nullopt}}},
        {"nothing before equals", "=value\n", {}},
        {"comments", "#QV_T_A=x\n   # QV_T_B=y\n", {{"QV_T_A", std::nullopt}, {"QV_T_B", std::nullopt}}},
        {"no equals", "QV_T_A\n", {{"QV_T_A", std::nullopt}}},
        {"crlf", "QV_T_A=one\r\nQV_T_B=two\r\n", {{"QV_T_A", "one"}, {"QV_T_B", "two"}}},
        {"hash inside value", "QV_T_A=v # not a comment\n", {{"QV_T_A", "v # not a comment"}}},
        {"single quotes stay", "QV_T_A='v'\n", {{"QV_T_A", "'v'"}}},
        {"first line wins", "QV_T_A=first\nQV_T_A=second\n", {{"QV_T_A", "first"}}},
        {"last line without line feed", "QV_T_A=x\nQV_T_B=y", {{"QV_T_A", "x"}, {"QV_T_B", "y"}}},
        {"unicode blanks trimmed", "\u3000QV_T_A\u00a0=\u2003v\u3000\n", {{"QV_T_A", "v"}}},
        {"invalid utf-8 ignores the whole file", "QV_T_A=x\nQV_T_B=\xff\n", {{"QV_T_A", std::nullopt}}},
        {"a NUL the environment refuses is skipped",
            "QV_T_A=a\0b\nQV_T_B=ok\n"s, {{"QV_T_A", std::nullopt}, {"QV_T_B", "ok"}}},
    };
    TempDir temp;
    for (auto const& c : cases) {
        // Both names are unset in each round; a value left from the previous case would count as
        // already set and block the new one.
        ScopedEnv a("QV_T_A", std::nullopt);
        ScopedEnv b("QV_T_B", std::nullopt);
        // The same file is overwritten for each case. The content is a std::string, so the
        // embedded NUL case reaches the file whole.
        write_file(temp / ".env", c.content);
        load_env_file(temp / ".env");
        // Only the listed names are checked, so the case with an empty map just shows that loading
        // copes with the line.
        for (auto const& [name, value] : c.expected)
            EXPECT_EQ(env_var(name), value) << c.name << ": " << name;
    }
}

TEST(EnvFile, VariablesAlreadySetKeepTheirValue)
{
    TempDir temp;
    write_file(temp / ".env", "QV_T_A=file\nQV_T_B=file\nQV_T_C=file\n");
    ScopedEnv a("QV_T_A", "process");
    // An empty value still counts as set, so the file does not replace it.
    ScopedEnv b("QV_T_B", "");
    ScopedEnv c("QV_T_C", "\xff"); // not valid text: the file's value replaces it
    load_env_file(temp / ".env");
    EXPECT_EQ(env_var("QV_T_A"), "process");
    EXPECT_EQ(env_var("QV_T_B"), "");
    EXPECT_EQ(env_var("QV_T_C"), "file");
}

TEST(EnvFile, MissingFileOrFolderChangesNothing)
{
    TempDir temp;
    ScopedEnv a("QV_T_A", std::nullopt);
    load_env_file(temp / "missing.env");
    // A folder given in place of a file is ignored in the same way as a missing one.
    load_env_file(temp.path());
    EXPECT_EQ(env_var("QV_T_A"), std::nullopt);
}

TEST(EnvFile, ViteCloudAddressesAlsoSetTheirQuorvinTwins)
{
    TempDir temp;
    write_file(temp / ".env",
        "VITE_CLOUD_API_BASE_URL=https://file/api\n"
        "VITE_CLOUD_API_BASE_URL_INTL=https://intl/api\n"
        "VITE_CLOUD_API_BASE_URL_ZH_CN=https://zh/api\n");
    // This name is already set, unlike the INTL and ZH_CN ones below, so the file's entry for it
    // has no effect.
    ScopedEnv vite("VITE_CLOUD_API_BASE_URL", "https://process/api");
    ScopedEnv quorvin("QUORVIN_CLOUD_API_BASE_URL", "https://quorvin/api");
    ScopedEnv vite_intl("VITE_CLOUD_API_BASE_URL_INTL", std::nullopt);
    // The twin follows its VITE_ variable rather than the usual priority: the INTL entry is
    // accepted from the file, so it replaces this older value.
    ScopedEnv quorvin_intl("QUORVIN_CLOUD_API_BASE_URL_INTL", "https://old-intl/api");
    ScopedEnv vite_zh("VITE_CLOUD_API_BASE_URL_ZH_CN", std::nullopt);
    ScopedEnv quorvin_zh("QUORVIN_CLOUD_API_BASE_URL_ZH_CN", std::nullopt);
    load_env_file(temp / ".env");
    // The VITE_ variable was set before start, so its entry and the twin stay untouched.
    EXPECT_EQ(env_var("VITE_CLOUD_API_BASE_URL"), "https://process/api");
    EXPECT_EQ(env_var("QUORVIN_CLOUD_API_BASE_URL"), "https://quorvin/api");
    EXPECT_EQ(env_var("VITE_CLOUD_API_BASE_URL_INTL"), "https://intl/api");
    EXPECT_EQ(env_var("QUORVIN_CLOUD_API_BASE_URL_INTL"), "https://intl/api");
    // A twin that was unset is created from the accepted entry.
    EXPECT_EQ(env_var("QUORVIN_CLOUD_API_BASE_URL_ZH_CN"), "https://zh/api");
}

TEST(EnvFile, TheFirstFileLoadedWins)
{
    TempDir temp;
    write_file(temp / "root.env", "QV_T_A=root\n");
    write_file(temp / "python.env", "QV_T_A=python\nQV_T_B=python\n");
    // Both start unset, so the result depends only on the order of the two loads.
    ScopedEnv a("QV_T_A", std::nullopt);
    ScopedEnv b("QV_T_B", std::nullopt);
    load_env_file(temp / "root.env");
    // QV_T_A now counts as already set by the first file, so this call adds only QV_T_B.
    load_env_file(temp / "python.env");
    EXPECT_EQ(env_var("QV_T_A"), "root");
    EXPECT_EQ(env_var("QV_T_B"), "python");
}

} // namespace
} // namespace qv
