#include "model/LuventoEditPrjXMLPassword.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/ComError.h"
#include "support/KelUtilBlowFish.h"

namespace {

using KelUtil::CKelUtilBlowFish;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two characters as one byte, read like "%2x": the leading hexadecimal digits count, a
// pair that starts with another character gives 0.
std::uint8_t PairToByte(char high, char low) {
  int h = HexDigit(high);
  if (h < 0) return 0;
  int l = HexDigit(low);
  return static_cast<std::uint8_t>(l < 0 ? h : h * 16 + l);
}

}  // namespace

std::string CLuventoEditPrjXMLPassword::Encode(std::string_view password) const {
  if (password.empty() || password.size() > kMaxLength) return {};
  std::array<std::uint8_t, 64> buffer{};
  std::memcpy(buffer.data(), password.data(), password.size());
  std::string text;
  try {
    CKelUtilBlowFish cipher(reinterpret_cast<const std::uint8_t*>(key_.data()), key_.size());
    if (SUCCEEDED(cipher.Encrypt(buffer.data(), buffer.size(), CKelUtilBlowFish::ModeEcb))) {
      static const char* digits = "0123456789ABCDEF";
      for (std::uint8_t b : buffer) {
        text += digits[b >> 4];
        text += digits[b & 15];
      }
    }
  } catch (const ComError&) {
    // an unusable key: the attribute stays empty
  }
  return text;
}

std::string CLuventoEditPrjXMLPassword::Decode(std::string_view text) const {
  if (text.empty() || text.size() > 128) return {};
  std::array<std::uint8_t, 128> buffer{};
  for (std::size_t pos = 0; pos + 1 < text.size(); pos += 2) buffer[pos / 2] = PairToByte(text[pos], text[pos + 1]);
  std::string password;
  try {
    CKelUtilBlowFish cipher(reinterpret_cast<const std::uint8_t*>(key_.data()), key_.size());
    if (SUCCEEDED(cipher.Decrypt(buffer.data(), buffer.size(), CKelUtilBlowFish::ModeEcb))) {
      // Never more than a stored password can hold, even when no zero byte follows.
      std::size_t length = 0;
      while (length < kMaxLength && buffer[length] != 0) ++length;
      password.assign(reinterpret_cast<const char*>(buffer.data()), length);
    }
  } catch (const ComError&) {
  }
  return password;
}
