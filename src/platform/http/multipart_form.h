#pragma once

#include <string>
#include <string_view>

namespace qv {

// A multipart/form-data body built in the order its parts are added, under a random boundary.
class MultipartForm {
public:
    MultipartForm();

    // A text part carries no content type of its own.
    void add_text(std::string_view name, std::string_view value);
    // The file name is quoted with a backslash before every backslash, quotation mark, CR and LF;
    // every other byte (UTF-8 included) is written unchanged.
    void add_file(std::string_view name, std::string_view file_name, std::string_view content_type,
        std::string_view bytes);

    std::string const& boundary() const { return m_boundary; }
    std::string content_type() const;
    // The complete body with its closing delimiter.
    std::string body() const;

private:
    void open_part(std::string_view name);

    std::string m_boundary;
    std::string m_parts;
};

} // namespace qv
