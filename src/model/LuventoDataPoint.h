#pragma once
// One data point of an installation: the current value of one quantity of the box,
// with the attributes under which it is exported as a visualisation item.
#include <cstdint>
#include <string>

#include "model/ModelGenerations.h"
#include "platform/FileTime.h"
#include "platform/Guid.h"
#include "platform/Utf8.h"

enum DataPointKind : std::int32_t {
  DataPointKindBinary = 1,
  DataPointKindAnalog = 2,
  DataPointKindDate = 3,
  DataPointKindString = 4,
};

enum LuventoType : std::int32_t {
  LuventoTypeNone = 0,
  LuventoTypeRed = 1,
  LuventoTypeGreen = 2,
  LuventoTypeBlue = 3,
  LuventoTypeWhite = 4,
  LuventoTypeColorTemperature = 5,
  LuventoTypeAcv = 6,
  LuventoTypeLightness = 7,
  LuventoTypeX = 8,
  LuventoTypeY = 9,
  LuventoTypeStartSequence = 10,
  LuventoTypeSequenceName = 11,
  LuventoTypeExt = 12,
};

enum AccessRights : std::uint32_t {
  AccessNone = 0,
  AccessRead = 1,
  AccessWrite = 2,
  AccessReadWrite = 3,
};

// Every text setter keeps only what Utf8Repair lets through, whichever edge the text
// came from (file, packet, window, command line), so the project file can always hold it.
class CLuventoDataPoint {
 public:
  CLuventoDataPoint();
  virtual ~CLuventoDataPoint() = default;

  virtual GUID GetGid() const { return gid_; }
  virtual void SetGid(const GUID& gid) {
    gid_ = gid;
    NoteGidChanged();
  }
  virtual void SetLuventoType(std::int32_t type) { luventoType_ = type; }
  virtual std::int32_t GetLuventoType() const { return luventoType_; }
  virtual void SetKind(std::int32_t kind) { kind_ = kind; }
  virtual std::int32_t GetKind() const { return kind_; }

  std::string GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = Utf8Repair(name); }
  std::string GetDescription() const { return description_; }
  void SetDescription(const std::string& description) { description_ = Utf8Repair(description); }
  std::string GetUnit() const { return unit_; }
  void SetUnit(const std::string& unit) { unit_ = Utf8Repair(unit); }
  std::uint32_t GetAccess() const { return access_; }
  void SetAccess(std::uint32_t access) { access_ = access; }
  bool CanWrite() const { return (access_ & AccessWrite) != 0; }

  double GetValue() const { return value_; }
  // Binary: 0 stays 0, anything else becomes 1. Other kinds: clamped into the bounds;
  // a NaN is ignored so that the value always stays within them.
  void SetValue(double value);
  void SetMinimum(double minimum) { minimum_ = minimum; }
  void SetMaximum(double maximum) { maximum_ = maximum; }
  double GetMinimum() const { return minimum_; }
  double GetMaximum() const { return maximum_; }

  std::string GetStringValue() const { return stringValue_; }
  void SetStringValue(const std::string& value) { stringValue_ = Utf8Repair(value); }
  // The text for kind String, otherwise the value rounded to a whole number.
  std::string GetValueText() const;

  FileTime GetTimeStamp() const { return timeStamp_; }

 private:
  std::int32_t luventoType_ = LuventoTypeNone;
  std::int32_t kind_ = DataPointKindAnalog;
  GUID gid_;
  std::string name_;
  std::string description_;
  std::string unit_ = "%";
  std::uint32_t access_ = AccessWrite;
  double value_ = 0.0;
  FileTime timeStamp_;
  std::string stringValue_;
  double minimum_ = 0.0;
  double maximum_ = 100.0;
};
