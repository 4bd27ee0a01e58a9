#include "commands/command_table.h"

#include "engine/python_env.h"

namespace qv {

std::span<CommandEntry const> command_table()
{
    static CommandEntry const table[] = {
        command<&is_translation_runtime_ready>("is_translation_runtime_ready"),
    };
    return table;
}

} // namespace qv
