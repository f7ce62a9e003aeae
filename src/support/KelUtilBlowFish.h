#pragma once
// The Blowfish block cipher of the suite's utility library. Blocks are 8 bytes read as two
// big-endian 32-bit halves; chaining modes restart from the construction's initial value
// on every call, so each call enciphers or deciphers a self-contained message.
#include <cstddef>
#include <cstdint>

#include "platform/HResult.h"

namespace KelUtil {

class CKelUtilBlowFish {
 public:
  enum Mode : int { ModeEcb = 0, ModeCbc = 1, ModeCfb = 2 };  // any other value: ECB
  static constexpr std::size_t kMaxKeyLength = 56;
  static constexpr std::size_t kBlockSize = 8;

  // Keys longer than 56 bytes use their first 56; an empty (or missing) key raises
  // ComError(E_UNEXPECTED). initialValue may be null for eight zero bytes.
  CKelUtilBlowFish(const std::uint8_t* key, std::size_t keyLength, const std::uint8_t* initialValue = nullptr);
  virtual ~CKelUtilBlowFish() = default;

  // In place. E_POINTER for a null buffer, E_INVALIDARG for a length that is 0 or not a
  // multiple of 8; the buffer is untouched on error.
  HRESULT Encrypt(std::uint8_t* buffer, std::size_t length, int mode) const;
  HRESULT Decrypt(std::uint8_t* buffer, std::size_t length, int mode) const;

  // One block as two halves, for callers that keep their own block layout.
  void EncryptBlock(std::uint32_t& left, std::uint32_t& right) const;
  void DecryptBlock(std::uint32_t& left, std::uint32_t& right) const;

 private:
  std::uint32_t F(std::uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
  }
  static HRESULT CheckArguments(const std::uint8_t* buffer, std::size_t length);

  std::uint32_t p_[18];
  std::uint32_t s_[4][256];
  std::uint32_t ivLeft_ = 0;
  std::uint32_t ivRight_ = 0;
};

}  // namespace KelUtil
