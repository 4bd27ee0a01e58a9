#pragma once

#include "shell/core/front_end.h"

namespace qv {

// Hands an address to the desktop's default handler through xdg-open, without a shell.
class SystemOpener final : public Opener {
public:
    Result<void> open_url(std::string const& url) override;
};

} // namespace qv
