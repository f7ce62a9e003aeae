#pragma once
// The root object of the project-information component: the project collection.
#include <cstdint>

#include "suite/IKelACollection.h"

namespace KELLUVENTOOBJECTS {

struct IKelALuventoProject;

struct IKelALuventoProjects : IUnknown {
  static constexpr GUID IID = GUID::FromLiteral("187A2FB2-3867-4752-8FB4-0F88F378ADD7");
  // Every project; each item answers IKelALuventoProjectInfo.
  virtual HRESULT GetProjects(IKelACollection** out) = 0;                          // slot 3
  // The key under which the editor's data of a project is kept.
  virtual HRESULT GetKey(GUID* out) = 0;                                           // slot 4
  virtual HRESULT GetProject(const GUID& project, IKelALuventoProject** out) = 0;  // slot 5
  virtual HRESULT DeleteProject(const GUID& project, std::intptr_t ownerWindow) = 0;  // slot 6

 protected:
  ~IKelALuventoProjects() = default;
};

}  // namespace KELLUVENTOOBJECTS
