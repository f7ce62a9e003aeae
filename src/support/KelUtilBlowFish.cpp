/*
 * Blowfish. The constructor runs the key schedule: it starts from the constant tables, mixes the
 * key into the P-array, then replaces P and all four S-boxes with chained encryptions of a zero
 * block. EncryptBlock and DecryptBlock run sixteen rounds using the P-array in opposite orders.
 * Encrypt and Decrypt walk a buffer in 8-byte blocks and apply ECB, CBC or CFB, restarting the
 * chain from the initial value on each call.
 */
#include "support/KelUtilBlowFish.h"

#include <cstring>

#include "platform/ComError.h"
#include "support/KelUtilBlowFishPi.h"

namespace KelUtil {

namespace {

std::uint32_t LoadBigEndian(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void StoreBigEndian(std::uint32_t v, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

CKelUtilBlowFish::CKelUtilBlowFish(const std::uint8_t* key, std::size_t keyLength, const std::uint8_t* initialValue) {
  if (!key || keyLength == 0) throw ComError(E_UNEXPECTED);
  // Bytes past the 56th are ignored; a shorter key repeats, so a 3-byte key cycles over the 72
  // bytes the P-array takes.
  if (keyLength > kMaxKeyLength) keyLength = kMaxKeyLength;
  if (initialValue) {
    ivLeft_ = LoadBigEndian(initialValue);
    ivRight_ = LoadBigEndian(initialValue + 4);
  }

  std::memcpy(s_, blowfish_pi::kS, sizeof s_);
  // The key is cycled over the P-array, four bytes per entry, most significant first.
  std::size_t k = 0;
  for (auto& entry : p_) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      // With key bytes 01 02 03 the first entry gets 0x01020301 and the second 0x02030102.
      word = word << 8 | key[k];
      k = (k + 1) % keyLength;
    }
    // &entry - p_ is the entry's index, pairing it with the matching constant.
    entry = blowfish_pi::kP[&entry - p_] ^ word;
  }
  // Then the tables are replaced by successive encryptions of the all-zero block.
  std::uint32_t left = 0, right = 0;
  // left and right carry on through all 521 encryptions, each using the tables as far as they have
  // been replaced, so every entry depends on the whole key.
  for (int i = 0; i < 18; i += 2) {
    EncryptBlock(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (int i = 0; i < 256; i += 2) {
      EncryptBlock(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

void CKelUtilBlowFish::EncryptBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
  // Eight round pairs, each XORing one P entry into a half and feeding it through F into the
  // other; the final swap is folded into the assignments after the loop.
  for (int i = 0; i < 16; i += 2) {
    l ^= p_[i];
    r ^= F(l);
    r ^= p_[i + 1];
    l ^= F(r);
  }
  left = r ^ p_[17];
  right = l ^ p_[16];
}

void CKelUtilBlowFish::DecryptBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
  // The same rounds with P entries 17 down to 2, then 0 and 1 last, undo EncryptBlock.
  for (int i = 17; i > 1; i -= 2) {
    l ^= p_[i];
    r ^= F(l);
    r ^= p_[i - 1];
    l ^= F(r);
  }
  left = r ^ p_[0];
  right = l ^ p_[1];
}

HRESULT CKelUtilBlowFish::CheckArguments(const std::uint8_t* buffer, std::size_t length) {
  if (!buffer) return E_POINTER;
  if (length == 0 || length % kBlockSize != 0) return E_INVALIDARG;
  return S_OK;
}

HRESULT CKelUtilBlowFish::Encrypt(std::uint8_t* buffer, std::size_t length, int mode) const {
  if (HRESULT hr = CheckArguments(buffer, length); FAILED(hr)) return hr;
  // The chain restarts from the initial value on every call, so a message split over two calls
  // does not chain across the split.
  std::uint32_t chainLeft = ivLeft_, chainRight = ivRight_;
  for (std::uint8_t* block = buffer; block != buffer + length; block += kBlockSize) {
    std::uint32_t left = LoadBigEndian(block), right = LoadBigEndian(block + 4);
    // CBC: the plain block is XORed with the previous cipher block before it is encrypted, and the
    // result chains on.
    if (mode == ModeCbc) {
      left ^= chainLeft;
      right ^= chainRight;
      EncryptBlock(left, right);
      chainLeft = left;
      chainRight = right;
    } else if (mode == ModeCfb) {
      EncryptBlock(chainLeft, chainRight);
      left ^= chainLeft;
      right ^= chainRight;
      chainLeft = left;
      chainRight = right;
    } else {
      EncryptBlock(left, right);
    }
    StoreBigEndian(left, block);
    StoreBigEndian(right, block + 4);
  }
  return S_OK;
}

HRESULT CKelUtilBlowFish::Decrypt(std::uint8_t* buffer, std::size_t length, int mode) const {
  if (HRESULT hr = CheckArguments(buffer, length); FAILED(hr)) return hr;
  std::uint32_t chainLeft = ivLeft_, chainRight = ivRight_;
  for (std::uint8_t* block = buffer; block != buffer + length; block += kBlockSize) {
    // The cipher block is kept before the buffer is overwritten, since both chaining modes chain
    // on it.
    const std::uint32_t cipherLeft = LoadBigEndian(block), cipherRight = LoadBigEndian(block + 4);
    std::uint32_t left = cipherLeft, right = cipherRight;
    if (mode == ModeCbc) {
      DecryptBlock(left, right);
      left ^= chainLeft;
      right ^= chainRight;
    } else if (mode == ModeCfb) {
      EncryptBlock(chainLeft, chainRight);  // feedback mode runs the cipher forwards both ways
      left ^= chainLeft;
      right ^= chainRight;
    } else {
      DecryptBlock(left, right);
    }
    // Both chaining modes chain on the cipher block, matching what Encrypt chained on.
    if (mode == ModeCbc || mode == ModeCfb) {
      chainLeft = cipherLeft;
      chainRight = cipherRight;
    }
    StoreBigEndian(left, block);
    StoreBigEndian(right, block + 4);
  }
  return S_OK;
}

}  // namespace KelUtil
