#pragma once
// The organizer's notification to its windows: a project was selected in the list, or
// the list of projects changed and has to be read again.
#include <atomic>
#include <cstdint>

#include "app/IMessage.h"

class CLuventoEditPrjMgrUpdateInfo final : public IMessage {
 public:
  // The program's own identity of the class; the scheme gives none for it.
  static constexpr GUID CLSID = GUID::FromLiteral("07CB8B7A-7473-4751-964B-3119BEF9B612");

  enum Kind : std::uint32_t { kProjectSelected = 0, kProjectListChanged = 2 };

  explicit CLuventoEditPrjMgrUpdateInfo(std::uint32_t kind, const GUID& project = GUID_NULL)
      : kind_(kind), project_(project) {}
  CLuventoEditPrjMgrUpdateInfo(const CLuventoEditPrjMgrUpdateInfo&) = delete;
  CLuventoEditPrjMgrUpdateInfo& operator=(const CLuventoEditPrjMgrUpdateInfo&) = delete;

  void* QueryGuid(const GUID& guid) override;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;

  std::uint32_t GetKind() const { return kind_; }
  const GUID& GetProject() const { return project_; }

  // The notification inside a message of the scheme, or null for any other message.
  static const CLuventoEditPrjMgrUpdateInfo* From(IMessage* message);

 private:
  ~CLuventoEditPrjMgrUpdateInfo() = default;

  std::atomic<std::uint32_t> refs_{1};
  std::uint32_t kind_;
  GUID project_;
};
