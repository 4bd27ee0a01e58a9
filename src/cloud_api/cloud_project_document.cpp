/*
 * Turns an image on disk into the project document that shows it. The size read from the image's
 * header sets the page frame, its one child and the document settings alike, and the image's path
 * serves both as the child's url and as sourceImageUrl. The writing function builds the whole text
 * before it opens the target, so a failed read leaves an earlier project file as it was.
 */
#include "cloud_api/cloud_project_document.h"

#include <nlohmann/json.hpp>

#include "cloud_api/image_size.h"
#include "platform/paths/file_io.h"
#include "platform/text.h"

namespace qv {

Result<std::string> cloud_project_json(std::string_view file_name, std::filesystem::path const& image_path)
{
    auto size = TRY(read_image_size(image_path));
    auto image_url = path_text(image_path);
    std::string name(file_name);

    // nlohmann::json keeps object members in a std::map, which orders them by the bytes of their keys.
    nlohmann::json base_image = {
        { "draggable", false },
        { "editable", true },
        { "height", size.height },
        { "hittable", true },
        { "id", "base-image" },
        { "locked", true },
        { "name", name },
        { "tag", "Image" },
        { "url", image_url },
        { "width", size.width },
        { "x", 0 },
        { "y", 0 },
    };
    // Children has to be a list even with one entry, hence the explicit array call. The child sits
    // at 0,0 with the frame's own width and height, so it covers the page exactly.
    nlohmann::json canvas = {
        { "children", nlohmann::json::array({ base_image }) },
        { "editable", false },
        { "fill", "transparent" },
        { "height", size.height },
        { "hitChildren", true },
        { "id", "editor-page" },
        { "tag", "Frame" },
        { "width", size.width },
        { "x", 0 },
        { "y", 0 },
    };
    nlohmann::json settings = {
        { "backgroundColor", "transparent" },
        { "backgroundImageUrl", "" },
        { "backgroundType", "color" },
        { "clipContent", true },
        { "height", size.height },
        { "showRulers", false },
        { "width", size.width },
    };
    nlohmann::json document = {
        { "canvas", canvas },
        { "document", settings },
        { "fileName", name },
        { "sourceImageUrl", image_url },
        { "version", 1 },
    };
    // The replace handler puts U+FFFD where a name or path holds invalid UTF-8; the default
    // handler would throw out of a function that reports failures through Result. The false keeps
    // non-ASCII characters readable instead of escaping them.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<void> write_cloud_project_json(std::string_view file_name, std::filesystem::path const& image_path,
    std::filesystem::path const& project_path)
{
    auto text = TRY(cloud_project_json(file_name, image_path));
    return write_file_bytes(project_path, text);
}

} // namespace qv
