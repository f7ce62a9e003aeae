#pragma once
// The PASSWORD attribute of a project file: the installation password enciphered with
// Blowfish (ECB) in a zero-padded 64-byte buffer, written as 128 hexadecimal digits.
#include <string>
#include <string_view>

class CLuventoEditPrjXMLPassword {
 public:
  // The key every project file has used so far. The machine store may name another one
  // (key kKeySettingKey, value kKeySettingValue); without that setting this key keeps
  // existing files readable.
  static constexpr std::string_view kDefaultKey = "5E1B7C09D4A2F6831C0E9B7D2A4F6E15";
  static constexpr const char* kKeySettingKey = "Security";
  static constexpr const char* kKeySettingValue = "ProjectPasswordKey";

  // Passwords are at most this many bytes: the buffer always keeps a terminating zero.
  static constexpr std::size_t kMaxLength = 63;

  explicit CLuventoEditPrjXMLPassword(std::string key = std::string(kDefaultKey)) : key_(std::move(key)) {}
  virtual ~CLuventoEditPrjXMLPassword() = default;

  // Empty text for an empty password, one longer than kMaxLength or a cipher failure.
  std::string Encode(std::string_view password) const;
  // Empty for empty text, text longer than 128 characters or a cipher failure.
  std::string Decode(std::string_view text) const;

 private:
  std::string key_;
};
