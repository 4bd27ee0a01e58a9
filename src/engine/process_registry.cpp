#include "engine/process_registry.h"

#include "platform/process/child_process.h"

namespace qv {

std::shared_ptr<ChildSlot> register_pipeline_process(ProcessRegistry& registry, std::string const& task_id)
{
    auto slot = std::make_shared<ChildSlot>();
    if (auto slots = registry.slots.lock(); slots.ok())
        (*slots.value())[task_id] = slot;
    return slot;
}

void unregister_pipeline_process(ProcessRegistry& registry, std::string_view task_id, ChildSlot const& slot)
{
    auto slots = registry.slots.lock();
    if (!slots.ok())
        return;
    auto& map = *slots.value();
    if (auto entry = map.find(std::string(task_id)); entry != map.end() && entry->second.get() == &slot)
        map.erase(entry);
}

std::optional<bool> is_registered_slot(ProcessRegistry& registry, std::string_view task_id, ChildSlot const& slot)
{
    auto slots = registry.slots.lock();
    if (!slots.ok())
        return std::nullopt;
    auto& map = *slots.value();
    auto entry = map.find(std::string(task_id));
    return entry != map.end() && entry->second.get() == &slot;
}

bool kill_slot_process(ChildSlot& slot)
{
    auto process = slot.process.lock();
    if (!process.ok())
        return false;
    auto child = std::exchange(*process.value(), nullptr);
    if (!child)
        return false;
    // Dropping our hold closes the handles; the reaper collects the child once it has ended.
    return child->kill().ok();
}

bool kill_pipeline_process(ProcessRegistry& registry, std::string_view task_id)
{
    std::shared_ptr<ChildSlot> slot;
    {
        auto slots = registry.slots.lock();
        if (!slots.ok())
            return false;
        auto& map = *slots.value();
        auto entry = map.find(std::string(task_id));
        if (entry == map.end())
            return false;
        slot = std::move(entry->second);
        map.erase(entry);
    }
    return kill_slot_process(*slot);
}

} // namespace qv
