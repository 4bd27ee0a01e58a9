/*
 * Parses JSON text into a nlohmann value with its own recursive descent parser, and writes values
 * back as text. The parser keeps one position in the text: each parse function starts on the first
 * byte of its value and leaves the position just behind it, while the callers skip white space in
 * between. The first error travels straight up and carries the line and column worked out from the
 * position. Duplicate keys, trailing commas, bad UTF-8 and too deep nesting are all refused. The
 * writers replace damaged UTF-8 instead of failing.
 */
#include "platform/json/strict_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "platform/text.h"

namespace qv {

namespace {

// Deep enough for every document the application reads; deeper input is refused rather than
// allowed to exhaust the stack.
constexpr int max_depth = 128;

// The power of ten just above a well-formed JSON number's magnitude (1 for 1 to 9.99, -2 for
// 0.001), from its digits and exponent; the exponent saturates, so any length of digits is fine.
std::int64_t decimal_magnitude(std::string_view number)
{
    auto const exponent_at = number.find_first_of("eE");
    auto const mantissa = number.substr(0, exponent_at);
    std::int64_t exponent = 0;
    if (exponent_at != std::string_view::npos) {
        auto const written = number.substr(exponent_at + 1);
        for (char c : written) {
            // The cap of 2^40 is applied at each digit, so neither the multiplication nor the
            // later sum can overflow. The sign character is skipped here and applied afterwards.
            if (c >= '0' && c <= '9')
                exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), std::int64_t(1) << 40);
        }
        if (written.starts_with('-'))
            exponent = -exponent;
    }
    auto const first = mantissa.find_first_of("123456789");
    // All digits are zero, so the value is zero whatever the exponent; the lowest number sorts it
    // below every limit.
    if (first == std::string_view::npos)
        return std::numeric_limits<std::int64_t>::min();
    auto point = mantissa.find('.');
    if (point == std::string_view::npos)
        point = mantissa.size();
    auto const digits_before_point = static_cast<std::int64_t>(point) - static_cast<std::int64_t>(first);
    // For 123.4e5 three digits stand before the point, giving 3 + 5 = 8. For 0.05 the point is at
    // 1 and the first digit at 3, so -2 is raised by 1 to -1, as the point itself takes up one
    // place. A leading minus shifts both positions and cancels out.
    return (digits_before_point > 0 ? digits_before_point : digits_before_point + 1) + exponent;
}

class Parser {
public:
    Parser(std::string_view text, ByteArrays byte_arrays)
        : m_text(text)
        , m_byte_arrays(byte_arrays)
    {
    }

    Result<nlohmann::json> parse()
    {
        skip_whitespace();
        auto value = TRY(parse_value(0));
        skip_whitespace();
        // A document is exactly one value, so "1 2" fails at the 2.
        if (m_pos < m_text.size())
            return fail("trailing characters");
        return value;
    }

private:
    bool at_end() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    void skip_whitespace()
    {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    // The position of the byte at `m_pos` (or of the end), counted like a reader that has just
    // consumed it: lines from 1, columns from 1, the end of input at the last column read.
    Error fail(std::string_view message) const { return fail_at(message, m_pos); }

    Error fail_at(std::string_view message, std::size_t pos) const
    {
        std::size_t line = 1;
        std::size_t line_start = 0;
        // Lines are counted only when an error is built, so normal parsing pays nothing for them.
        // A line break at pos itself still belongs to the line it ends.
        for (std::size_t i = 0; i < pos && i < m_text.size(); ++i) {
            if (m_text[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
        }
        std::size_t column = pos >= m_text.size() ? m_text.size() - line_start : pos - line_start + 1;
        return error(fmt::format("{} at line {} column {}", message, line, column));
    }

    // Expects white space to be skipped already. depth is the number of containers around this
    // value; scalars ignore it and containers pass on one more.
    Result<nlohmann::json> parse_value(int depth)
    {
        if (at_end())
            return fail("EOF while parsing a value");
        switch (peek()) {
        case '{':
            return parse_object(depth + 1);
        case '[':
            if (m_byte_arrays == ByteArrays::AsBinary) {
                // A failed attempt has put the position back on the bracket, so parse_array starts
                // as if nothing had been tried.
                if (auto bytes = parse_byte_array())
                    return std::move(*bytes);
            }
            return parse_array(depth + 1);
        case '"':
            return nlohmann::json(TRY(parse_string()));
        case 't':
            TRY(parse_literal("true"));
            return nlohmann::json(true);
        case 'f':
            TRY(parse_literal("false"));
            return nlohmann::json(false);
        case 'n':
            TRY(parse_literal("null"));
            return nlohmann::json(nullptr);
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9'))
                return parse_number();
            return fail("expected value");
        }
    }

    Result<void> parse_literal(std::string_view word)
    {
        for (char expected : word) {
            if (at_end())
                return fail("EOF while parsing a value");
            // The position stays on the first wrong letter, so "trux" is reported at column 4.
            if (peek() != expected)
                return fail("expected ident");
            ++m_pos;
        }
        return {};
    }

    Result<nlohmann::json> parse_object(int depth)
    {
        // The outermost container has depth 1, so 128 levels are read and the 129th is refused
        // before any of it is consumed.
        if (depth > max_depth)
            return fail("recursion limit exceeded");
        ++m_pos; // '{'
        nlohmann::json object = nlohmann::json::object();
        // Works on the underlying map directly; the reference stays good because object is not
        // moved until it is returned.
        auto& members = object.get_ref<nlohmann::json::object_t&>();
        skip_whitespace();
        if (!at_end() && peek() == '}') {
            ++m_pos;
            return object;
        }
        while (true) {
            skip_whitespace();
            if (at_end())
                return fail("EOF while parsing an object");
            // An empty object has returned above, so a closing brace at this point can only follow
            // a comma.
            if (peek() != '"')
                return fail(peek() == '}' ? "trailing comma" : "key must be a string");
            auto key_start = m_pos;
            auto key = TRY(parse_string());
            skip_whitespace();
            if (at_end())
                return fail("EOF while parsing an object");
            if (peek() != ':')
                return fail("expected `:`");
            ++m_pos;
            skip_whitespace();
            auto value = TRY(parse_value(depth));
            // Tested after the value has been parsed, so an error inside the repeated member's
            // value is reported first. The duplicate is placed at the opening quotation mark of
            // the second key.
            if (members.contains(key))
                return fail_at(fmt::format("duplicate field `{}`", key), key_start);
            members.emplace(std::move(key), std::move(value));
            skip_whitespace();
            if (at_end())
                return fail("EOF while parsing an object");
            if (peek() == '}') {
                ++m_pos;
                return object;
            }
            if (peek() != ',')
                return fail("expected `,` or `}`");
            ++m_pos;
        }
    }

    Result<nlohmann::json> parse_array(int depth)
    {
        if (depth > max_depth)
            return fail("recursion limit exceeded");
        ++m_pos; // '['
        nlohmann::json array = nlohmann::json::array();
        auto& elements = array.get_ref<nlohmann::json::array_t&>();
        skip_whitespace();
        if (!at_end() && peek() == ']') {
            ++m_pos;
            return array;
        }
        while (true) {
            skip_whitespace();
            if (at_end())
                return fail("EOF while parsing a list");
            // As with objects, "[]" has returned above, so this bracket follows a comma, as in
            // "[1,]".
            if (peek() == ']')
                return fail("trailing comma");
            elements.push_back(TRY(parse_value(depth)));
            skip_whitespace();
            if (at_end())
                return fail("EOF while parsing a list");
            if (peek() == ']') {
                ++m_pos;
                return array;
            }
            if (peek() != ',')
                return fail("expected `,` or `]`");
            ++m_pos;
        }
    }

    Result<nlohmann::json> parse_number()
    {
        auto start = m_pos;
        bool negative = peek() == '-';
        if (negative)
            ++m_pos;
        if (at_end())
            return fail("EOF while parsing a value");
        if (peek() < '0' || peek() > '9')
            return fail("invalid number");
        // A leading zero must stand alone before the point or exponent: 0.5 and 0e1 go on, 01
        // fails at the 1.
        if (peek() == '0') {
            ++m_pos;
            if (!at_end() && peek() >= '0' && peek() <= '9')
                return fail("invalid number");
        } else {
            while (!at_end() && peek() >= '0' && peek() <= '9')
                ++m_pos;
        }
        bool is_float = false;
        if (!at_end() && peek() == '.') {
            is_float = true;
            ++m_pos;
            TRY(expect_digits());
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            is_float = true;
            ++m_pos;
            if (!at_end() && (peek() == '+' || peek() == '-'))
                ++m_pos;
            TRY(expect_digits());
        }
        auto digits = m_text.substr(start, m_pos - start);
        // Negative whole numbers are stored as signed and all others as unsigned, a difference the
        // integer readers depend on: 5 is unsigned, -5 is signed. 18446744073709551616 is one
        // above the unsigned range, so from_chars fails and the text is converted again as a
        // double below.
        if (!is_float) {
            if (negative) {
                std::int64_t number = 0;
                auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
                if (ec == std::errc() && end == digits.data() + digits.size())
                    return nlohmann::json(number);
            } else {
                std::uint64_t number = 0;
                auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
                if (ec == std::errc() && end == digits.data() + digits.size())
                    return nlohmann::json(number);
            }
            // Too large for a 64-bit integer: kept as a float, as readers then report it.
        }
        double number = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // from_chars reports the same code for too large and too small and leaves number
        // untouched, so the text itself has to decide. 1e400 has magnitude 401 and is refused;
        // 1e-400 has -399 and becomes zero with its sign kept.
        if (ec == std::errc::result_out_of_range) {
            // Underflow towards zero is still a number; only overflow is out of range.
            if (decimal_magnitude(digits) > 0)
                return fail_at("number out of range", start);
            return nlohmann::json(negative ? -0.0 : 0.0);
        }
        if (ec != std::errc() || !std::isfinite(number))
            return fail_at("number out of range", start);
        return nlohmann::json(number);
    }

    // Used behind a point or an exponent, where at least one digit is required: "1." and "1e+"
    // fail.
    Result<void> expect_digits()
    {
        if (at_end())
            return fail("EOF while parsing a value");
        if (peek() < '0' || peek() > '9')
            return fail("invalid number");
        while (!at_end() && peek() >= '0' && peek() <= '9')
            ++m_pos;
        return {};
    }

    Result<std::uint32_t> parse_hex4()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end())
                return fail("EOF while parsing a string");
            char c = peek();
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return fail("invalid escape");
            // Each digit shifts the earlier ones by four bits, so 00e9 ends as 0xE9, or 233. A
            // wrong character is not consumed, which puts the error on it.
            value = value * 16 + digit;
            ++m_pos;
        }
        return value;
    }

    // Expects a code point up to U+10FFFF that is no surrogate; parse_escape ensures both. U+00E9
    // takes the two-byte form: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
    static void append_utf8(std::string& out, std::uint32_t code_point)
    {
        if (code_point < 0x80) {
            out += static_cast<char>(code_point);
        } else if (code_point < 0x800) {
            out += static_cast<char>(0xC0 | (code_point >> 6));
            out += static_cast<char>(0x80 | (code_point & 0x3F));
        } else if (code_point < 0x10000) {
            out += static_cast<char>(0xE0 | (code_point >> 12));
            out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code_point & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code_point >> 18));
            out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code_point & 0x3F));
        }
    }

    Result<void> parse_escape(std::string& out)
    {
        if (at_end())
            return fail("EOF while parsing a string");
        char c = peek();
        ++m_pos;
        switch (c) {
        case '"': out += '"'; return {};
        case '\\': out += '\\'; return {};
        case '/': out += '/'; return {};
        case 'b': out += '\b'; return {};
        case 'f': out += '\f'; return {};
        case 'n': out += '\n'; return {};
        case 'r': out += '\r'; return {};
        case 't': out += '\t'; return {};
        case 'u': break;
        // The character was consumed above, so the position steps back to make the error point at
        // it.
        default: --m_pos; return fail("invalid escape");
        }
        auto unit = TRY(parse_hex4());
        // A low surrogate means something only behind a high one, and the pair is consumed
        // together below, so one met here stands alone.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return fail("invalid unicode code point");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // Needs two more bytes before it looks at them, since the text may end right after the
            // first half.
            if (m_pos + 1 >= m_text.size() || m_text[m_pos] != '\\' || m_text[m_pos + 1] != 'u')
                return fail("unexpected end of hex escape");
            m_pos += 2;
            auto low = TRY(parse_hex4());
            if (low < 0xDC00 || low > 0xDFFF)
                return fail("lone leading surrogate in hex escape");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, unit);
        return {};
    }

    // Length of the valid UTF-8 sequence starting at m_pos, or 0.
    std::size_t utf8_sequence_length() const
    {
        // Read as unsigned, because a plain char may be negative for bytes from 0x80 up and the
        // range tests would go wrong.
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(m_text[m_pos + i]); };
        auto lead = byte(0);
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // Below 0xC2 lie the continuation bytes and two leads that could only start overlong
        // forms. The length test has to come before the loop reads the following bytes.
        if (lead < 0xC2 || lead > 0xF4 || m_pos + length > m_text.size())
            return 0;
        for (std::size_t i = 1; i < length; ++i) {
            if ((byte(i) & 0xC0) != 0x80)
                return 0;
        }
        // These four leads allow only part of the usual range for the second byte. E0 9F BF would
        // be U+07FF in three bytes instead of two, and ED A0 80 would be the surrogate U+D800.
        if (lead == 0xE0 && byte(1) < 0xA0) return 0; // overlong
        if (lead == 0xED && byte(1) > 0x9F) return 0; // surrogate
        if (lead == 0xF0 && byte(1) < 0x90) return 0; // overlong
        if (lead == 0xF4 && byte(1) > 0x8F) return 0; // beyond U+10FFFF
        return length;
    }

    Result<std::string> parse_string()
    {
        ++m_pos; // opening quote
        std::string out;
        while (true) {
            // Plain ASCII is copied as a whole run up to the next byte that needs attention. The
            // run is appended before that byte is handled, which keeps the output in order; it may
            // be empty.
            auto run_start = m_pos;
            while (!at_end()) {
                auto c = static_cast<unsigned char>(peek());
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                    break;
                ++m_pos;
            }
            out.append(m_text.substr(run_start, m_pos - run_start));
            if (at_end())
                return fail("EOF while parsing a string");
            auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++m_pos;
                return out;
            }
            if (c == '\\') {
                ++m_pos;
                TRY(parse_escape(out));
            } else if (c < 0x20) {
                return fail("control character (\\u0000-\\u001F) found while parsing a string");
            } else {
                // Only bytes from 0x80 up get here. The sequence is checked and then copied
                // unchanged, so the finished string is valid UTF-8.
                auto length = utf8_sequence_length();
                if (length == 0)
                    return fail("invalid unicode code point");
                out.append(m_text.substr(m_pos, length));
                m_pos += length;
            }
        }
    }

    // An array of whole numbers 0 to 255 as one binary value; nothing (and the position unchanged)
    // when the array is anything else, which the ordinary path then reads or reports.
    std::optional<nlohmann::json> parse_byte_array()
    {
        auto start = m_pos;
        nlohmann::json::binary_t bytes;
        ++m_pos; // '['
        while (true) {
            skip_whitespace();
            unsigned value = 0;
            std::size_t digits = 0;
            // Stopping at four digits keeps value from overflowing and is still enough to exceed
            // 255: 12345 stops at 1234 and is turned down.
            while (!at_end() && peek() >= '0' && peek() <= '9' && digits < 4) {
                value = value * 10 + static_cast<unsigned>(peek() - '0');
                ++digits;
                ++m_pos;
            }
            // Must be worked out before white space is skipped, because it finds the first digit
            // by counting back from the position. 07 is left to the ordinary path, which reports
            // it.
            bool leading_zero = digits > 1 && m_text[m_pos - digits] == '0';
            skip_whitespace();
            // An empty array has no digits and so stays an ordinary array. In the same way [1,]
            // and [1,-2] give up at the second element and [1.5] at the point, and the bytes
            // gathered so far are dropped.
            if (digits == 0 || value > 255 || leading_zero || at_end() || (peek() != ',' && peek() != ']'))
                break;
            bytes.push_back(static_cast<std::uint8_t>(value));
            if (peek() == ']') {
                ++m_pos;
                return nlohmann::json::binary(std::move(bytes));
            }
            ++m_pos;
        }
        m_pos = start;
        return std::nullopt;
    }

    std::string_view m_text;
    ByteArrays m_byte_arrays;
    std::size_t m_pos = 0;
};

} // namespace

Result<nlohmann::json> parse_json_strict(std::string_view text, ByteArrays byte_arrays)
{
    // The parser only views the text, so text has to stay alive until this returns; the result
    // holds its own copies.
    return Parser(text, byte_arrays).parse();
}

std::string write_json_text(nlohmann::json const& value)
{
    // -1 puts everything on one line, false leaves non-ASCII characters unescaped, and replace
    // writes U+FFFD for damaged UTF-8 where the default would throw. Keys come out sorted here,
    // and in insertion order in the overload for ordered_json.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string write_json_text(nlohmann::ordered_json const& value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Adds the quoted text behind whatever out already holds, without building a JSON value for valid
// input.
void append_json_string(std::string_view text, std::string& out)
{
    if (!is_valid_utf8(text)) {
        // The rare damaged text takes the library's path, which replaces what it cannot read.
        out += write_json_text(nlohmann::json(std::string(text)));
        return;
    }
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto const c = static_cast<unsigned char>(text[i]);
        // c is unsigned, so bytes of multi-byte characters count as 0x80 or more and stay in the
        // run.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Writes the run before the character to be escaped and moves start behind it. For a"b
        // this appends a, then the escaped quotation mark, and b is left for the append after the
        // loop.
        out.append(text.data() + start, i - start);
        start = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            char const escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(escaped, sizeof escaped);
        }
        }
    }
    // The rest after the last escape, or the whole text if nothing was escaped.
    out.append(text.data() + start, text.size() - start);
    out += '"';
}

} // namespace qv
