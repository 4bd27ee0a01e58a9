#include <gtest/gtest.h>

#include "shell/core/file_patterns.h"

namespace qv {
namespace {

TEST(ExtensionGlob, MatchesEveryLetterCase)
{
    struct Case {
        std::string extension;
        std::string glob;
    };
    for (auto const& c : { Case { "png", "*.[pP][nN][gG]" }, Case { "JPG", "*.[jJ][pP][gG]" }, Case { "mp4", "*.[mM][pP]4" },
             Case { "a*b", "*.[aA][*][bB]" }, Case { "", "*." } }) {
        EXPECT_EQ(extension_glob(c.extension), c.glob) << c.extension;
    }
}

} // namespace
} // namespace qv
