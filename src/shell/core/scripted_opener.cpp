#include "shell/core/scripted_opener.h"

#include "platform/json/strict_json.h"
#include "shell/core/script_log.h"

namespace qv {

Result<void> ScriptedOpener::open_url(std::string const& url)
{
    append_script_log(m_script, write_json_text(nlohmann::json {{"kind", "openUrl"}, {"url", url}}));
    return {};
}

} // namespace qv
