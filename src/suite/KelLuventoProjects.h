/*
 * Declares the root object of the project-information component, which keeps the shared suite
 * context and answers listing, key, opening and deletion through it; Context and ContextPtr give
 * access to that context.
 */
#pragma once
#include "suite/IKelALuventoProjects.h"
#include "suite/KelSuiteContext.h"

// The root object of the project-information component.
class CKelLuventoProjects final : public ComObject<KELLUVENTOOBJECTS::IKelALuventoProjects> {
 public:
  explicit CKelLuventoProjects(SuiteContextPtr context) : context_(std::move(context)) {}

  CKelSuiteContext& Context() { return *context_; }
  const SuiteContextPtr& ContextPtr() const { return context_; }

  HRESULT GetProjects(IKelACollection** out) override;
  HRESULT GetKey(GUID* out) override;
  HRESULT GetProject(const GUID& project, KELLUVENTOOBJECTS::IKelALuventoProject** out) override;
  HRESULT DeleteProject(const GUID& project, std::intptr_t ownerWindow) override;

 private:
  SuiteContextPtr context_;
};
