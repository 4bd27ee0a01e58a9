/*
 * Trims, checks, repairs and lower-cases text held as UTF-8 bytes. Trimming, checking and
 * repairing all rest on one strict decoder, so they agree on what a well-formed character is. The
 * trimming functions return views into the caller's text, which must outlive them; the repairing
 * and lower-casing ones return new strings.
 */
#include "platform/text.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace qv {

namespace {

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// Decodes one UTF-8 sequence at the start of `bytes`; nullopt when it is not well formed.
std::optional<Decoded> decode_one(std::string_view bytes)
{
    auto const byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    std::uint8_t const lead = byte(0);
    if (lead < 0x80)
        return Decoded{lead, 1};
    std::size_t length;
    char32_t code_point;
    char32_t minimum;
    // The high bits of the lead byte give the length and its low bits start the code point. The
    // minimum is the smallest value that needs that length.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code_point = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code_point = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code_point = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (bytes.size() < length)
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return std::nullopt;
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        code_point = (code_point << 6) | (byte(i) & 0x3F);
    }
    // Refuses overlong forms (C0 80 would give 0, below 0x80), values past the end of Unicode and
    // surrogates.
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        return std::nullopt;
    return Decoded{code_point, length};
}

// The White_Space property of Unicode.
bool is_unicode_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

// Length of the white-space character ending at `end`, or 0.
std::size_t space_before(std::string_view text, std::size_t end)
{
    // Tries ever longer endings until one decodes as a whole character. For U+3000, bytes E3 80
    // 80, the last one and two bytes fail as bare continuation bytes, and three succeed.
    for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
        auto const decoded = decode_one(text.substr(end - length, length));
        if (decoded && decoded->length == length)
            return is_unicode_space(decoded->code_point) ? length : 0;
    }
    return 0;
}

} // namespace

std::string_view trim_start(std::string_view text)
{
    while (!text.empty()) {
        // Bytes that do not decode count as text, so trimming stops at them.
        auto const decoded = decode_one(text);
        if (!decoded || !is_unicode_space(decoded->code_point))
            break;
        text.remove_prefix(decoded->length);
    }
    return text;
}

std::string_view trim_end(std::string_view text)
{
    while (std::size_t const length = space_before(text, text.size()))
        text.remove_suffix(length);
    return text;
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::string ascii_lowercase(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered) {
        // Bytes of multi-byte characters are 0x80 or higher, so this range never touches them.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

bool is_valid_utf8(std::string_view bytes)
{
    while (!bytes.empty()) {
        // Most text is ASCII: eight bytes at a time while none has its high bit set.
        std::uint64_t word;
        while (bytes.size() >= sizeof word) {
            std::memcpy(&word, bytes.data(), sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            bytes.remove_prefix(sizeof word);
        }
        if (bytes.empty())
            break;
        // Reached with a non-ASCII byte among the next eight or with fewer than eight left. One
        // character is decoded, then the fast loop is tried again.
        auto const decoded = decode_one(bytes);
        if (!decoded)
            return false;
        bytes.remove_prefix(decoded->length);
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        if (auto const decoded = decode_one(bytes)) {
            text.append(bytes.substr(0, decoded->length));
            bytes.remove_prefix(decoded->length);
        } else {
            text.append("\xEF\xBF\xBD");
            // Moves on by a single byte so that a good character right after a bad byte is kept. A
            // cut-off sequence such as E2 82 therefore gives two replacement characters.
            bytes.remove_prefix(1);
        }
    }
    return text;
}

std::string path_text(std::filesystem::path const& path) { return lossy_utf8(path.native()); }

} // namespace qv
