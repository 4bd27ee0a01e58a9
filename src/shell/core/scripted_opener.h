#pragma once

#include <filesystem>

#include "shell/core/front_end.h"

namespace qv {

// The opener of a scripted run: launches nothing and records {"kind":"openUrl","url":...} in the
// dialog script's log, so tests can follow the links the page opens.
class ScriptedOpener final : public Opener {
public:
    explicit ScriptedOpener(std::filesystem::path script) : m_script(std::move(script)) {}
    Result<void> open_url(std::string const& url) override;

private:
    std::filesystem::path m_script;
};

} // namespace qv
