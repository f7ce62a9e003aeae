#include "app/LuventoBoxWatch.h"

#include <string>
#include <vector>

void CLuventoBoxWatch::Run(std::uint32_t probeIntervalMs) {
  const SteadyTime now = clock_->Steady();
  if (now < nextPass_) return;
  nextPass_ = now + filetime::kPerSecond;
  const SteadyTime interval = std::uint64_t{probeIntervalMs} * filetime::kPerMillisecond;

  struct Box {
    std::vector<std::pair<CLuventoInstallation*, Seen*>> members;
  };
  std::unordered_map<std::string, Box> boxes;
  for (int i = 0; i < installations_->GetCount(); ++i) {
    CLuventoInstallation& inst = *installations_->GetAt(i);
    if (!inst.IsConnected()) continue;
    auto [it, added] = seen_.try_emplace(inst.GetGid(), Seen{inst.CompletedRequests(), now});
    Seen& seen = it->second;
    if (seen.completed != inst.CompletedRequests() || !inst.IsIdle()) seen = {inst.CompletedRequests(), now};
    boxes[inst.BoxAddress()].members.emplace_back(&inst, &seen);
  }
  // Installations deleted since are forgotten once they would double the record.
  if (seen_.size() > 2 * static_cast<std::size_t>(installations_->GetCount()) + 64)
    std::erase_if(seen_, [this](const auto& entry) { return installations_->Find(entry.first) == nullptr; });

  for (auto& [address, box] : boxes) {
    // What the box said last holds for every installation on it.
    auto newest = box.members.front();
    bool idle = true;
    for (const auto& member : box.members) {
      if (member.second->since > newest.second->since) newest = member;
      idle = idle && member.first->IsIdle() && now - member.second->since >= interval;
    }
    for (const auto& [inst, seen] : box.members)
      if (inst != newest.first && inst->LastRequestFailed() != newest.first->LastRequestFailed())
        inst->ShareBoxState(!newest.first->LastRequestFailed());
    // One check per box, once none of its installations has had a request for the interval.
    if (idle && newest.first->SendProbe()) newest.second->since = now;
  }
}
