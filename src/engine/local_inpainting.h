#pragma once

#include <optional>
#include <string>

#include "platform/result.h"
#include "state/app_state.h"

namespace qv {

// Posts the image, mask, output path and model ("lama" when none is given) to the local inpainting
// service with the one client kept in the services state (120 s per wait, no proxy) and returns the
// output path the service reports. Blocking: callers keep it off the UI thread.
Result<std::string> call_inpaint_service(ServicesState& services, std::string const& image_path,
    std::string const& mask_path, std::string const& output_path, std::optional<std::string> const& model);

} // namespace qv
