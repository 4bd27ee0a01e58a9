#include "commands/command_result.h"

#include <algorithm>
#include <array>

namespace qv {

namespace {

// Every byte's decimal digits with a comma in front, so a byte costs one copy of four bytes.
struct ByteEntry {
    char text[4];
    std::uint8_t length;
};

constexpr std::array<ByteEntry, 256> byte_entries = [] {
    std::array<ByteEntry, 256> entries {};
    for (unsigned value = 0; value < 256; ++value) {
        auto& entry = entries[value];
        entry.text[entry.length++] = ',';
        if (value >= 100)
            entry.text[entry.length++] = static_cast<char>('0' + value / 100);
        if (value >= 10)
            entry.text[entry.length++] = static_cast<char>('0' + value / 10 % 10);
        entry.text[entry.length++] = static_cast<char>('0' + value % 10);
    }
    return entries;
}();

} // namespace

std::string reply_ok(std::string_view result_json)
{
    std::string out(reply_ok_head);
    out += result_json;
    out += reply_tail;
    return out;
}

std::string reply_err(std::string_view message)
{
    std::string out(reply_err_head);
    append_json_string(message, out);
    out += reply_tail;
    return out;
}

ByteArrayJson::ByteArrayJson(std::string& out) : m_out(out) { m_out += '['; }

void ByteArrayJson::expect(std::uint64_t size) { m_out.reserve(m_out.size() + size * 4 + 2); }

void ByteArrayJson::append(std::string_view bytes)
{
    if (bytes.empty())
        return;
    auto const start = m_out.size();
    m_out.resize(start + bytes.size() * 4);
    char* at = m_out.data() + start;
    if (m_first) {
        // The first number has no comma before it.
        auto const& entry = byte_entries[static_cast<unsigned char>(bytes.front())];
        at = std::copy_n(entry.text + 1, 3, at) - 3 + (entry.length - 1);
        bytes.remove_prefix(1);
        m_first = false;
    }
    for (auto const byte : bytes) {
        auto const& entry = byte_entries[static_cast<unsigned char>(byte)];
        std::copy_n(entry.text, 4, at);
        at += entry.length;
    }
    m_out.resize(static_cast<std::size_t>(at - m_out.data()));
}

void ByteArrayJson::finish() { m_out += ']'; }

void append_bytes_json(std::vector<std::uint8_t> const& bytes, std::string& out)
{
    ByteArrayJson array(out);
    array.expect(bytes.size());
    array.append({reinterpret_cast<char const*>(bytes.data()), bytes.size()});
    array.finish();
}

} // namespace qv
