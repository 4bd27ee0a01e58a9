#include "engine/pipeline_slot.h"

#include "engine/process_registry.h"
#include "platform/process/child_process.h"

namespace qv {

PipelineSlot::PipelineSlot(std::shared_ptr<ProcessRegistry> registry, std::string task_id)
    : m_registry(std::move(registry))
    , m_task_id(std::move(task_id))
    , m_slot(register_pipeline_process(*m_registry, m_task_id))
{
}

PipelineSlot::~PipelineSlot() { unregister_pipeline_process(*m_registry, m_task_id, *m_slot); }

void PipelineSlot::adopt(std::shared_ptr<ChildProcess> process)
{
    if (auto held = m_slot->process.lock(); held.ok()) {
        *held.value() = std::move(process);
        m_in_slot = true;
    } else {
        m_own_process = std::move(process);
        return;
    }
    if (is_registered_slot(*m_registry, m_task_id, *m_slot) == false)
        kill_slot_process(*m_slot);
}

bool PipelineSlot::killed() const
{
    if (!m_in_slot)
        return false;
    auto held = m_slot->process.lock();
    return held.ok() && !*held.value();
}

void PipelineSlot::kill()
{
    if (m_own_process)
        (void)m_own_process->kill();
    else
        kill_slot_process(*m_slot);
}

Result<std::shared_ptr<ChildProcess>> PipelineSlot::take_process()
{
    if (!m_in_slot)
        return std::move(m_own_process);
    auto held = TRY(m_slot->process.lock());
    return std::exchange(*held, nullptr);
}

} // namespace qv
