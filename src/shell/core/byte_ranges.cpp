#include "shell/core/byte_ranges.h"

#include <charconv>

#include "platform/text.h"

namespace qv {

namespace {

std::optional<std::uint64_t> number(std::string_view text)
{
    text = trim(text);
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::vector<ByteRange>> parse_byte_ranges(std::string_view header, std::uint64_t size)
{
    header = trim(header);
    if (!header.starts_with("bytes="))
        return std::nullopt;
    header.remove_prefix(6);
    std::vector<ByteRange> ranges;
    // Many tiny ranges are a way to make a server do a lot of work for little; a page never asks that.
    constexpr std::size_t max_ranges = 16;
    while (!header.empty()) {
        auto comma = header.find(',');
        auto part = trim(header.substr(0, comma));
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        auto dash = part.find('-');
        if (dash == std::string_view::npos)
            return std::nullopt;
        auto first_text = part.substr(0, dash);
        auto last_text = part.substr(dash + 1);
        ByteRange range {};
        if (trim(first_text).empty()) {
            auto suffix = number(last_text);
            if (!suffix)
                return std::nullopt;
            if (*suffix == 0 || size == 0)
                continue;
            range = {*suffix >= size ? 0 : size - *suffix, size - 1};
        } else {
            auto first = number(first_text);
            if (!first)
                return std::nullopt;
            std::uint64_t last = size == 0 ? 0 : size - 1;
            if (!trim(last_text).empty()) {
                auto given = number(last_text);
                if (!given || *given < *first)
                    return std::nullopt;
                last = std::min(*given, last);
            }
            if (*first >= size)
                continue;
            range = {*first, last};
        }
        ranges.push_back(range);
        if (ranges.size() > max_ranges)
            return std::nullopt;
    }
    if (ranges.empty())
        return std::nullopt;
    return ranges;
}

} // namespace qv
