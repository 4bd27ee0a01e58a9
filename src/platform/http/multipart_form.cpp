/*
 * Builds a form body as one growing string. Each added part appends its delimiter, headers and
 * bytes to m_parts, and body() puts the closing delimiter on a copy, so parts can still be added
 * afterwards. The header value and every delimiter use the boundary drawn at construction.
 */
#include "platform/http/multipart_form.h"

#include <random>

#include <fmt/format.h>

namespace qv {

namespace {

std::string random_boundary()
{
    std::random_device random;
    std::string boundary;
    for (int i = 0; i < 4; ++i) {
        auto high = static_cast<std::uint64_t>(random()) << 32;
        // Two 32-bit draws fill one group; zero padding fixes the length at 4 x 16 digits and 3
        // dashes, 67 characters.
        boundary += fmt::format("{}{:016x}", i == 0 ? "" : "-", high | random());
    }
    return boundary;
}

std::string quoted_file_name(std::string_view name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '\\' || c == '"' || c == '\r' || c == '\n')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

} // namespace

MultipartForm::MultipartForm()
    : m_boundary(random_boundary())
{
}

void MultipartForm::open_part(std::string_view name)
{
    // Leaves the header line open so that add_file can append the file name to it.
    m_parts += fmt::format("--{}\r\nContent-Disposition: form-data; name=\"{}\"", m_boundary, name);
}

void MultipartForm::add_text(std::string_view name, std::string_view value)
{
    open_part(name);
    m_parts += "\r\n\r\n";
    m_parts += value;
    m_parts += "\r\n";
}

void MultipartForm::add_file(std::string_view name, std::string_view file_name, std::string_view content_type,
    std::string_view bytes)
{
    open_part(name);
    m_parts += fmt::format("; filename={}\r\nContent-Type: {}\r\n\r\n", quoted_file_name(file_name), content_type);
    m_parts += bytes;
    m_parts += "\r\n";
}

std::string MultipartForm::content_type() const
{
    return "multipart/form-data; boundary=" + m_boundary;
}

std::string MultipartForm::body() const
{
    return m_parts + "--" + m_boundary + "--\r\n";
}

} // namespace qv
