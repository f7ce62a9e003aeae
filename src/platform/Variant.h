#pragma once
// A tagged value as it travels in packets: empty, null, 32-bit integer, double, bool,
// text or an interface.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/Unknown.h"

class Variant {
 public:
  enum class Type { Empty, Null, Int32, Double, Bool, Text, Interface };
  struct NullTag {
    friend bool operator==(NullTag, NullTag) { return true; }
  };

  Variant() = default;
  Variant(std::int32_t v) : value_(v) {}
  Variant(double v) : value_(v) {}
  Variant(bool v) : value_(v) {}
  Variant(std::string v) : value_(std::move(v)) {}
  Variant(const char* v) : value_(std::string(v)) {}
  Variant(ComPtr<IUnknown> v) : value_(std::move(v)) {}
  static Variant Null() {
    Variant v;
    v.value_ = NullTag{};
    return v;
  }

  Type GetType() const { return static_cast<Type>(value_.index()); }
  bool IsEmpty() const { return GetType() == Type::Empty; }

  std::int32_t Int32() const { return std::get<std::int32_t>(value_); }
  double Double() const { return std::get<double>(value_); }
  bool Bool() const { return std::get<bool>(value_); }
  const std::string& Text() const { return std::get<std::string>(value_); }
  const ComPtr<IUnknown>& Interface() const { return std::get<ComPtr<IUnknown>>(value_); }

  // The value as a number: integers, doubles and bools as they are, text when it is a
  // whole number in the C locale; nothing for empty, null, interfaces and other text.
  std::optional<double> ToDouble() const;
  // The value as text: numbers in the C locale with up to 15 significant digits.
  std::string ToText() const;

  friend bool operator==(const Variant&, const Variant&) = default;

 private:
  std::variant<std::monostate, NullTag, std::int32_t, double, bool, std::string, ComPtr<IUnknown>> value_;
};
