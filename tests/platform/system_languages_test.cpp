/*
 * Feeds made-up locale variables to system_languages and compares the resulting language tags. The
 * variables come from a map through a lookup function, so the real environment plays no part.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/system_languages.h"

namespace qv {
namespace {

TEST(SystemLanguages, FollowGettextOrderAsLanguageTags)
{
    using Env = std::map<std::string_view, std::string>;
    // For LANGUAGE "zh_HK:ja:zh_HK.UTF-8::en" the encoding is cut off, the repeated zh-HK and the
    // empty piece are dropped, and LANG adds nothing, which leaves zh-HK, ja, en. C and POSIX name
    // no language, so they are passed over.
    struct Case {
        Env env;
        std::vector<std::string> expected;
    } const cases[] = {
        {{{"LANG", "zh_CN.UTF-8"}}, {"zh-CN"}},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_TW.UTF-8"}}, {"zh-TW"}},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LC_ALL", "fr_FR.UTF-8"}}, {"fr-FR"}},
        // LANGUAGE lists the user's languages in order and wins over the locale.
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_HK:ja:zh_HK.UTF-8::en"}}, {"zh-HK", "ja", "en"}},
        // Empty variables count as unset.
        {{{"LANG", "pt_BR"}, {"LANGUAGE", ""}, {"LC_ALL", ""}}, {"pt-BR"}},
        {{{"LANG", "sr_RS.UTF-8@latin"}}, {"sr-RS"}},
        {{{"LANG", "C.UTF-8"}}, {}},
        {{{"LANGUAGE", "POSIX:C"}, {"LANG", "de_AT"}}, {"de-AT"}},
        {{}, {}},
    };
    for (auto const& [env, expected] : cases) {
        // A missing name gives no value while an empty variable gives "", so both cases reach the
        // function.
        auto lookup = [&env](std::string_view name) -> std::optional<std::string> {
            auto const found = env.find(name);
            return found == env.end() ? std::nullopt : std::optional(found->second);
        };
        EXPECT_EQ(system_languages(lookup), expected) << (env.empty() ? "" : env.begin()->second);
    }
}

} // namespace
} // namespace qv
