/*
 * Builds an ordered list of language tags from environment variables that are read through a
 * lookup function, so a caller can supply values of its own. The entries of LANGUAGE are tried
 * first, and a single locale variable is used only if they gave nothing. Both routes add entries
 * through the same step, which drops unusable names and repeats.
 */
#include "platform/system_languages.h"

#include <algorithm>

#include "platform/environment.h"

namespace qv {

namespace {

// "zh_TW.UTF-8@variant" → "zh-TW": the codeset and modifier are not part of the language.
std::optional<std::string> language_tag(std::string_view locale)
{
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return std::nullopt;
    // Only separators change; letter case is kept, so "pt_BR" gives "pt-BR".
    std::string tag(locale);
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

// An empty value counts as unset and the search moves on to the next name.
std::optional<std::string> first_set(EnvLookup const& lookup, std::initializer_list<std::string_view> names)
{
    for (auto name : names) {
        auto value = lookup(name);
        if (value && !value->empty())
            return value;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> system_languages(EnvLookup const& lookup)
{
    std::vector<std::string> languages;
    auto add = [&languages](std::string_view entry) {
        auto tag = language_tag(entry);
        if (tag && std::find(languages.begin(), languages.end(), *tag) == languages.end())
            languages.push_back(std::move(*tag));
    };
    if (auto const priority = first_set(lookup, {"LANGUAGE"})) {
        std::string_view rest = *priority;
        // Takes the part before each colon: "zh_TW:en_US.UTF-8:zh_TW" gives zh-TW and en-US. An
        // empty part between two colons yields no tag.
        while (!rest.empty()) {
            auto const end = rest.find(':');
            add(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    // A LANGUAGE that names no language leaves the choice to the locale.
    if (languages.empty()) {
        // The first variable set decides alone: with LC_ALL=C and LANG=de_DE the list stays empty.
        if (auto const locale = first_set(lookup, {"LC_ALL", "LC_MESSAGES", "LANG"}))
            add(*locale);
    }
    return languages;
}

std::vector<std::string> system_languages() { return system_languages(env_var); }

} // namespace qv
