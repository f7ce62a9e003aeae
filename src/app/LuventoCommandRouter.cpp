/*
 * Maps command ids to targets, checks a target's rule again before running it, and reports a
 * handler's failure unless the handler already wrote its own red line.
 */
#include "app/LuventoCommandRouter.h"

#include "app/LuventoCommandFailure.h"
#include "messages/LuventoMessageOutput.h"

ILuventoCommandTarget* CLuventoCommandRouter::TargetOf(unsigned id) const {
  auto it = targets_.find(id);
  return it == targets_.end() ? nullptr : it->second;
}

bool CLuventoCommandRouter::IsEnabled(unsigned id) const {
  const ILuventoCommandTarget* target = TargetOf(id);
  return target && target->IsCommandEnabled(id);
}

bool CLuventoCommandRouter::Execute(unsigned id) {
  ILuventoCommandTarget* target = TargetOf(id);
  if (!target || !target->IsCommandEnabled(id)) return false;
  // A changed red-line count means the handler reported the failure itself; with no output nothing
  // is compared, so every failure goes to the trace.
  const std::uint64_t toldBefore = failures_ ? failures_->RedSystemLineCount() : 0;
  const HRESULT hr = target->OnCommand(id);
  const bool handlerTold = failures_ && failures_->RedSystemLineCount() != toldBefore;
  if (!handlerTold) ReportCommandResult(id, hr, failures_);
  return true;
}
