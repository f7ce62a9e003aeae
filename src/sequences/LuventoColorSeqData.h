#pragma once
// One colour step of a sequence: nine channels (-1: the step says nothing about that
// quantity), the time to wait before the step is played and the time the step takes to
// glide to its values (0: it jumps). The fields keep the order of the fields of a line in
// a sequence file; the fade time, the eleventh, is one that readers of ten fields skip.
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

class CLuventoColorSeqData {
 public:
  static constexpr std::int32_t kNotSet = -1;
  static constexpr int kFieldCount = 11;
  // The fields of the format without fades: a reader of these ignores the fade time.
  static constexpr int kPlainFieldCount = 10;
  static constexpr int kWaitTimeField = 9;
  static constexpr int kFadeTimeField = 10;
  static constexpr std::int32_t kLongestFadeMs = 24 * 60 * 60 * 1000;

  CLuventoColorSeqData() = default;
  virtual ~CLuventoColorSeqData() = default;
  CLuventoColorSeqData(const CLuventoColorSeqData&) = default;
  CLuventoColorSeqData& operator=(const CLuventoColorSeqData&) = default;

  static bool IsSet(std::int32_t channel) { return channel != kNotSet; }

  // Field 0..9 in file order; the parser assigns through these.
  std::int32_t& FieldAt(int index) { return *kFields[static_cast<std::size_t>(index)].first(this); }
  // The range a field is clamped into when it is read from a file.
  static std::int32_t LowerBound(int index) { return kFields[static_cast<std::size_t>(index)].second.first; }
  static std::int32_t UpperBound(int index) { return kFields[static_cast<std::size_t>(index)].second.second; }

  std::int32_t red = kNotSet;
  std::int32_t green = kNotSet;
  std::int32_t blue = kNotSet;
  std::int32_t white = kNotSet;
  std::int32_t acv = kNotSet;
  std::int32_t colorTemperature = kNotSet;
  std::int32_t lightness = kNotSet;
  std::int32_t x = kNotSet;
  std::int32_t y = kNotSet;
  std::int32_t waitTime = 1;
  std::int32_t fadeMs = 0;

 private:
  using Accessor = std::int32_t* (*)(CLuventoColorSeqData*);
  using Range = std::pair<std::int32_t, std::int32_t>;
  static const std::array<std::pair<Accessor, Range>, kFieldCount> kFields;
};
