#pragma once

#include <memory>
#include <string>

#include "platform/result.h"
#include "state/app_state.h"

namespace qv {

// A pipeline run's place in the process registry. Created before the process starts, so a pause can
// find the task at once; the started process is then stored in the slot, where a kill through the
// registry takes it. The registration is removed when the object goes, unless a newer run of the
// same task has replaced it.
class PipelineSlot {
public:
    PipelineSlot(std::shared_ptr<ProcessRegistry> registry, std::string task_id);
    ~PipelineSlot();
    PipelineSlot(PipelineSlot const&) = delete;
    PipelineSlot& operator=(PipelineSlot const&) = delete;

    // Stores the started process (or keeps it here when the slot's lock is poisoned). When the
    // registration has meanwhile been removed by a kill or replaced by a newer run, the process is
    // stopped at once: a kill that came before the process existed still counts, and one work
    // folder never has two pipelines.
    void adopt(std::shared_ptr<ChildProcess> process);

    // True once a kill through the registry has taken the process out of the slot.
    bool killed() const;
    void kill();

    // Takes the process back for waiting; null when a kill has taken it.
    Result<std::shared_ptr<ChildProcess>> take_process();

private:
    std::shared_ptr<ProcessRegistry> m_registry;
    std::string m_task_id;
    std::shared_ptr<ChildSlot> m_slot;
    std::shared_ptr<ChildProcess> m_own_process;
    bool m_in_slot = false;
};

} // namespace qv
