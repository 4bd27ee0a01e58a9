#include "commands/dispatcher.h"

#include <string_view>
#include <unordered_map>

#include "commands/command_table.h"

namespace qv {

namespace {

std::unordered_map<std::string_view, CommandEntry const*> const& command_index()
{
    static auto const index = [] {
        std::unordered_map<std::string_view, CommandEntry const*> map;
        for (auto const& entry : command_table())
            map.emplace(entry.name, &entry);
        return map;
    }();
    return index;
}

} // namespace

nlohmann::json const* find_argument(CommandPayload const& payload, std::string_view key)
{
    auto const* object = std::get_if<nlohmann::json>(&payload);
    if (!object || !object->is_object())
        return nullptr;
    auto found = object->find(key);
    return found == object->end() ? nullptr : &*found;
}

void send_reply(CommandCall const& call, Result<std::string> outcome)
{
    if (outcome.ok())
        call.responder({CommandReply::Kind::Resolve, outcome.release_value()});
    else
        call.responder({CommandReply::Kind::Reject, reply_err(outcome.error())});
}

bool dispatch_command(CommandCall call, CommandHost& host)
{
    auto const& index = command_index();
    auto found = index.find(call.name);
    if (found == index.end())
        return false;
    CommandEntry const* entry = found->second;
    if (entry->execution == Execution::Async) {
        host.run_async([entry, call = std::move(call), &host] { entry->invoke(call, host); });
        return true;
    }
    entry->invoke(call, host);
    return true;
}

} // namespace qv
