/*
 * Tests the Blowfish cipher class, which encrypts and decrypts a caller's buffer in place. It
 * checks known ECB, CBC and CFB results and their inversion, how each mode makes blocks depend on
 * earlier ones, and the refusal of bad lengths and null buffers. It also checks the 56-byte key
 * limit and the exception for an empty key. The hex helpers turn the vectors' text into bytes and
 * back, and MakeCipher builds a cipher with or without an initial value.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ComError.h"
#include "support/KelUtilBlowFish.h"

using KelUtil::CKelUtilBlowFish;

namespace {

// Reads two hex digits per byte. An odd last digit is dropped, and a non-hex pair makes std::stoul
// throw.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Writes upper-case digits, high half first, so 0x4E becomes "4E" and matches the spelling of the
// vectors.
std::string ToHex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (auto b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

CKelUtilBlowFish MakeCipher(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& iv = {}) {
  // An empty initial value is passed as null rather than as a pointer to no bytes.
  return CKelUtilBlowFish(key.data(), key.size(), iv.empty() ? nullptr : iv.data());
}

struct EcbVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Eric Young's published ECB test vectors for 8-byte keys.
const EcbVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
};

TEST(BlowFish, EcbMatchesPublishedVectorsBothWays) {
  for (const auto& v : kEcbVectors) {
    SCOPED_TRACE(v.key);
    // Each vector has its own key, so each gets its own cipher.
    auto cipher = MakeCipher(FromHex(v.key));
    auto buffer = FromHex(v.plain);
    ASSERT_EQ(cipher.Encrypt(buffer.data(), buffer.size(), CKelUtilBlowFish::ModeEcb), S_OK);
    EXPECT_EQ(ToHex(buffer), v.cipher);
    ASSERT_EQ(cipher.Decrypt(buffer.data(), buffer.size(), CKelUtilBlowFish::ModeEcb), S_OK);
    EXPECT_EQ(ToHex(buffer), v.plain);
  }
}

// The same published set gives a 16-byte key, an initial value and a 29-byte message
// padded with zero bytes to 32 for CBC and CFB-64.
const char* kChainKey = "0123456789ABCDEFF0E1D2C3B4A59687";
const char* kChainIv = "FEDCBA9876543210";

// The 28 characters plus the string's terminating zero make 29 bytes. The last three of the 32
// stay zero from the vector's fill, giving four 8-byte blocks.
std::vector<std::uint8_t> ChainMessage() {
  std::vector<std::uint8_t> message(32, 0);
  std::memcpy(message.data(), "7654321 Now is the time for ", 29);
  return message;
}

TEST(BlowFish, CbcAndCfbMatchPublishedVectorsAndRoundTrip) {
  auto cipher = MakeCipher(FromHex(kChainKey), FromHex(kChainIv));
  struct {
    int mode;
    std::string expected;  // CFB's published text covers the 29 message bytes only
  } cases[] = {
      {CKelUtilBlowFish::ModeCbc, "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"},
      {CKelUtilBlowFish::ModeCfb, "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto buffer = ChainMessage();
    ASSERT_EQ(cipher.Encrypt(buffer.data(), buffer.size(), c.mode), S_OK);
    // Only the expected text's length is compared: 64 hex digits cover all 32 bytes for CBC, and
    // 58 cover the first 29 for CFB.
    EXPECT_EQ(ToHex(buffer).substr(0, c.expected.size()), c.expected);
    // Each call restarts from the initial value: a second call gives the same text.
    auto again = ChainMessage();
    cipher.Encrypt(again.data(), again.size(), c.mode);
    EXPECT_EQ(again, buffer);
    ASSERT_EQ(cipher.Decrypt(buffer.data(), buffer.size(), c.mode), S_OK);
    // Decrypting with the same object restores the message, again starting from the initial value.
    EXPECT_EQ(buffer, ChainMessage());
  }
}

TEST(BlowFish, ModesDifferInHowBlocksDependOnEachOther) {
  auto cipher = MakeCipher(FromHex(kChainKey), FromHex(kChainIv));
  // data is taken by value, so each call encrypts its own copy of the input.
  auto encrypt = [&](std::vector<std::uint8_t> data, int mode) {
    cipher.Encrypt(data.data(), data.size(), mode);
    return std::vector<std::uint8_t>(data.begin() + 8, data.end());  // second block
  };
  std::vector<std::uint8_t> a(16, 0x11), b = a;
  b[0] ^= 1;  // only the first plaintext block differs
  // Flipping one bit of the first block changes the second ciphertext block under CBC and CFB,
  // which chain blocks, but not under ECB, which encrypts each block alone.
  EXPECT_NE(encrypt(a, CKelUtilBlowFish::ModeCbc), encrypt(b, CKelUtilBlowFish::ModeCbc));
  EXPECT_NE(encrypt(a, CKelUtilBlowFish::ModeCfb), encrypt(b, CKelUtilBlowFish::ModeCfb));
  EXPECT_EQ(encrypt(a, CKelUtilBlowFish::ModeEcb), encrypt(b, CKelUtilBlowFish::ModeEcb));
  // Unknown modes are ECB.
  EXPECT_EQ(encrypt(a, 7), encrypt(a, CKelUtilBlowFish::ModeEcb));
}

// Twelve bytes is not a whole number of 8-byte blocks, so both directions refuse it and leave the
// bytes as they were. A zero length is refused too, and a null buffer gives E_POINTER even with a
// valid length.
TEST(BlowFish, BadArgumentsAreRefusedAndLeaveTheBufferAlone) {
  auto cipher = MakeCipher(FromHex("0123456789ABCDEF"));
  for (int mode : {0, 1, 2}) {
    std::vector<std::uint8_t> twelve(12, 0x5A);
    EXPECT_EQ(cipher.Encrypt(twelve.data(), twelve.size(), mode), E_INVALIDARG);
    EXPECT_EQ(cipher.Decrypt(twelve.data(), twelve.size(), mode), E_INVALIDARG);
    EXPECT_EQ(twelve, std::vector<std::uint8_t>(12, 0x5A));
    EXPECT_EQ(cipher.Encrypt(twelve.data(), 0, mode), E_INVALIDARG);
    EXPECT_EQ(cipher.Encrypt(nullptr, 8, mode), E_POINTER);
    EXPECT_EQ(cipher.Decrypt(nullptr, 8, mode), E_POINTER);
  }
}

TEST(BlowFish, KeyLongerThan56BytesUsesItsFirst56) {
  std::vector<std::uint8_t> key60(60);
  // The uint8_t cast wraps i * 37 + 1, so byte 7 is 260 - 256 = 4.
  for (std::size_t i = 0; i < key60.size(); ++i) key60[i] = static_cast<std::uint8_t>(i * 37 + 1);
  std::vector<std::uint8_t> key56(key60.begin(), key60.begin() + 56);
  std::vector<std::uint8_t> key55(key60.begin(), key60.begin() + 55);
  auto encrypt = [](const std::vector<std::uint8_t>& key) {
    std::vector<std::uint8_t> data(32, 0xA5);
    MakeCipher(key).Encrypt(data.data(), data.size(), CKelUtilBlowFish::ModeEcb);
    return data;
  };
  // Equal output for the 60-byte and 56-byte keys shows that bytes past the 56th are ignored.
  EXPECT_EQ(encrypt(key60), encrypt(key56));
  EXPECT_NE(encrypt(key56), encrypt(key55));  // the 56th byte still counts
}

TEST(BlowFish, EmptyKeyRaisesUnexpected) {
  // A one-byte array gives a non-null pointer, so only the zero length is at fault.
  std::uint8_t key[1] = {0};
  try {
    CKelUtilBlowFish cipher(key, 0);
    // Reached only if the constructor returned normally.
    FAIL() << "an empty key was accepted";
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), E_UNEXPECTED);
  }
}

}  // namespace
