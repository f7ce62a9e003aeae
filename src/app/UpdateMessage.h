/*
 * A reference-counted update message from the main document to its views. It carries a type from
 * the enum, plus either two numbers or one or two GUIDs depending on the constructor used; fields
 * a constructor does not set keep their defaults. The count starts at one and the destructor is
 * private, so a message lives on the heap and ends only through Release.
 */
#pragma once
// The main document's update message to its views: a type, two numbers and two GUIDs.
#include <atomic>
#include <cstdint>

#include "app/IMessage.h"

class CUpdateMessage final : public IMessage {
 public:
  // The program's own identity of the class; the scheme gives none for it.
  static constexpr GUID CLSID = GUID::FromLiteral("9E3F6A41-2C7B-4D85-B1E6-0F4A8C2D7B93");

  // Fixed numbers with gaps: there is no 5 and nothing between 7 and 50.
  enum Type : std::int32_t {
    kEverythingChanged = 1,
    kProjectSelected = 2,
    kAfterRebuild = 3,
    kShowInstallation = 4,
    kAboutToSave = 6,
    kSelectionLost = 7,
    kDataPointChanged = 50,
  };

  explicit CUpdateMessage(std::int32_t type, std::int32_t param1 = 0, std::int32_t param2 = 0)
      : type_(type), param1_(param1), param2_(param2) {}
  CUpdateMessage(std::int32_t type, const GUID& first) : type_(type), first_(first) {}
  CUpdateMessage(std::int32_t type, const GUID& first, const GUID& second)
      : type_(type), first_(first), second_(second) {}
  CUpdateMessage(const CUpdateMessage&) = delete;
  CUpdateMessage& operator=(const CUpdateMessage&) = delete;

  void* QueryGuid(const GUID& guid) override;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;

  std::int32_t GetType() const { return type_; }
  std::int32_t GetParam1() const { return param1_; }
  std::int32_t GetParam2() const { return param2_; }
  const GUID& GetFirstGuid() const { return first_; }
  const GUID& GetSecondGuid() const { return second_; }

 private:
  // Private, so a message cannot sit on the stack or be deleted directly; only the class's own
  // Release can end it.
  ~CUpdateMessage() = default;

  // Starts at one: whoever creates a message holds the first reference and must Release it.
  std::atomic<std::uint32_t> refs_{1};
  std::int32_t type_;
  std::int32_t param1_ = 0;
  std::int32_t param2_ = 0;
  GUID first_;
  GUID second_;
};
