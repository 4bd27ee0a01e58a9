#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "state/app_state.h"

namespace qv {

// Registers an empty slot for the task, replacing an earlier registration of the same task. When the
// registry lock is poisoned the slot is handed back unregistered, so no kill can reach it.
std::shared_ptr<ChildSlot> register_pipeline_process(ProcessRegistry& registry, std::string const& task_id);

// Removes the task's registration when it is still `slot`; a newer run's registration stays.
void unregister_pipeline_process(ProcessRegistry& registry, std::string_view task_id, ChildSlot const& slot);

// Whether `slot` is the task's current registration; nothing when the registry lock is poisoned.
std::optional<bool> is_registered_slot(ProcessRegistry& registry, std::string_view task_id, ChildSlot const& slot);

// Removes the task's registration and terminates the process in its slot without waiting for it.
// True only when a process was found and terminated (one that had already ended counts).
bool kill_pipeline_process(ProcessRegistry& registry, std::string_view task_id);

// Takes the process out of the slot and terminates it; false when the slot was empty.
bool kill_slot_process(ChildSlot& slot);

} // namespace qv
