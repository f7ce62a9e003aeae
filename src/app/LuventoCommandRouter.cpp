#include "app/LuventoCommandRouter.h"

#include "app/LuventoCommandFailure.h"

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
  ReportCommandResult(id, target->OnCommand(id), failures_);
  return true;
}
