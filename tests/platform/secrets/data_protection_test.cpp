/*
 * Seals and opens secrets with a key file kept in temporary folders, and checks the file's place,
 * size and permissions and what happens when it is missing, damaged or another user's. The fixture
 * points XDG_CONFIG_HOME and HOME into its own temporary folder, so the first protect_secret call
 * in a test creates a new key there. Environment variables belong to the whole process, so tests
 * that change them cannot run side by side in one process.
 */
#include <gtest/gtest.h>

#include "platform/environment.h"
#include "platform/secrets/data_protection.h"
#include "platform/secrets/data_protection_key.h"
#include "support/result_assertions.h"
#include "support/temp_dir.h"

#include <sys/stat.h>

namespace qv {
namespace {

using testing::TempDir;

// Each test gets its own configuration and home folders, restored afterwards.
class DataProtection : public ::testing::Test {
protected:
    // The old values are read in the initializer list, before the body overwrites both variables.
    DataProtection() : m_config(env_var("XDG_CONFIG_HOME")), m_home(env_var("HOME"))
    {
        use_config_home(m_temp / "config");
        EXPECT_TRUE(set_env_var("HOME", (m_temp / "home").string()).ok());
    }
    ~DataProtection() override
    {
        restore("XDG_CONFIG_HOME", m_config);
        restore("HOME", m_home);
    }

    void use_config_home(std::filesystem::path const& folder)
    {
        EXPECT_TRUE(set_env_var("XDG_CONFIG_HOME", folder.string()).ok());
    }
    std::filesystem::path key_file() const { return m_temp / "config" / "quorvin-translate" / "data-protection.key"; }

    TempDir m_temp;

private:
    static void restore(char const* name, std::optional<std::string> const& value)
    {
        // An unset variable is kept apart from an empty one: no value means that the variable is
        // removed again, not set to "".
        if (value)
            (void)set_env_var(name, *value);
        else
            remove_env_var(name);
    }

    std::optional<std::string> m_config;
    std::optional<std::string> m_home;
};

mode_t permissions(std::filesystem::path const& path)
{
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    // The mask drops the file type bits but keeps setuid, setgid and sticky, so comparing with
    // 0600 also shows that none of those is set.
    return status.st_mode & 07777;
}

TEST_F(DataProtection, SealedValuesRoundTripUnderAPrivateKey)
{
    EXPECT_FALSE(std::filesystem::exists(key_file()));
    auto const first = protect_secret("sk-live-123 密钥");
    ASSERT_OK(first);
    auto const second = protect_secret("sk-live-123 密钥");
    ASSERT_OK(second);

    EXPECT_TRUE(first.value().starts_with("qv1:"));
    EXPECT_EQ(first.value().find("sk-live"), std::string::npos);
    EXPECT_NE(first.value(), second.value()) << "every seal takes a fresh nonce";
    EXPECT_TRUE(is_protected_secret(first.value()));
    EXPECT_EQ(unprotect_secret(first.value()), "sk-live-123 密钥");
    EXPECT_EQ(unprotect_secret(second.value()), "sk-live-123 密钥");
    EXPECT_EQ(unprotect_secret(protect_secret("").value()), "");

    EXPECT_EQ(std::filesystem::file_size(key_file()), 32u);
    EXPECT_EQ(permissions(key_file()), 0600);
    EXPECT_EQ(permissions(key_file().parent_path()), 0700);
    // The empty braces make the end iterator, so the distance is the number of entries in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(key_file().parent_path()), {}), 1)
        << "no temporary file is left beside the key";
}

TEST_F(DataProtection, ValuesNotInProtectedFormReadUnchanged)
{
    // With a key in place, the values below come back unchanged because of their form and not
    // because there is no key.
    ASSERT_OK(protect_secret("make a key"));
    // The qv1: prefix alone does not make a value protected. Text that is not in sealed form is
    // returned as it is, so an API key stored as plain text can still be read.
    for (std::string_view const value : {"", "plain-api-key", "qv1:", "qv1:not base64!", "qv1:c2hvcnQ=", "QV1:abc"}) {
        EXPECT_FALSE(is_protected_secret(value)) << value;
        EXPECT_EQ(unprotect_secret(value), value);
    }
}

TEST_F(DataProtection, SealedValueThatCannotBeOpenedReadsEmpty)
{
    auto const sealed = protect_secret("token").release_value();

    auto tampered = sealed;
    // Index 10 lies behind the four characters of "qv1:", so the sealed body is changed and not
    // the prefix. Choosing B when the character is already A makes sure that the text really
    // differs.
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    EXPECT_EQ(unprotect_secret(tampered), "");

    // Another user's key: first with no key at all, then with a key of its own.
    use_config_home(m_temp / "other-user");
    EXPECT_EQ(unprotect_secret(sealed), "");
    EXPECT_FALSE(std::filesystem::exists(m_temp / "other-user")) << "reading never creates a key";
    ASSERT_OK(protect_secret("x"));
    EXPECT_EQ(unprotect_secret(sealed), "");

    // Going back to the first folder shows that the value itself was intact and that the key
    // belongs to the folder set at the time of the call.
    use_config_home(m_temp / "config");
    EXPECT_EQ(unprotect_secret(sealed), "token");
}

TEST_F(DataProtection, DamagedKeyFileIsRefusedNotReplaced)
{
    // Five bytes instead of 32. Writing a new key over a damaged one would make every value sealed
    // under the old key unreadable for good, so the file must stay as it is.
    testing::write_file(key_file(), "short");
    ASSERT_ERROR(protect_secret("x"), "data protection key is damaged: " + key_file().string());
    EXPECT_EQ(testing::read_file(key_file()), "short");
}

TEST_F(DataProtection, LostKeyIsReplacedForNewValuesOnly)
{
    auto const before = protect_secret("old").release_value();
    std::filesystem::remove(key_file());
    auto const after = protect_secret("new");
    ASSERT_OK(after);
    EXPECT_TRUE(std::filesystem::exists(key_file()));
    EXPECT_EQ(unprotect_secret(after.value()), "new");
    // The old value is lost at once, within the same process, so the deleted key is not still
    // being used from memory.
    EXPECT_EQ(unprotect_secret(before), "");
}

TEST_F(DataProtection, KeyLivesUnderTheConfigFolderOrHome)
{
    struct Case {
        std::optional<std::string> config_home;
        std::filesystem::path expected;
    };
    // An empty or relative XDG_CONFIG_HOME counts as unset, and the path then falls back to
    // .config under the HOME folder set by the fixture.
    Case const cases[] = {
        {(m_temp / "xdg").string(), m_temp / "xdg" / "quorvin-translate" / "data-protection.key"},
        {"", m_temp / "home" / ".config" / "quorvin-translate" / "data-protection.key"},
        {"relative/config", m_temp / "home" / ".config" / "quorvin-translate" / "data-protection.key"},
        {std::nullopt, m_temp / "home" / ".config" / "quorvin-translate" / "data-protection.key"},
    };
    for (auto const& c : cases) {
        if (c.config_home)
            ASSERT_OK(set_env_var("XDG_CONFIG_HOME", *c.config_home));
        else
            remove_env_var("XDG_CONFIG_HOME");
        auto const path = data_protection_key_path();
        ASSERT_OK(path);
        EXPECT_EQ(path.value(), c.expected);
    }
}

} // namespace
} // namespace qv
