// Blowfish ECB throughput of the utility library's cipher against libcrypto's
// BF_ecb_encrypt on the same key and the same 1 MiB buffer, in the same binary.
// Goal: at least 0.7 times libcrypto's rate.
#define OPENSSL_SUPPRESS_DEPRECATED  // BF_* are deprecated in OpenSSL 3 but still the peer
#include <openssl/blowfish.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "support/KelUtilBlowFish.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBytes = 1 << 20;
constexpr int kRounds = 30;

double MiBPerSecond(Clock::duration d) { return (kBytes / 1048576.0) / std::chrono::duration<double>(d).count(); }

template <class Fn>
double Best(Fn&& run) {
  double best = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto start = Clock::now();
    run();
    best = std::max(best, MiBPerSecond(Clock::now() - start));
  }
  return best;
}

}  // namespace

int main() {
  const char key[] = "5E1B7C09D4A2F6831C0E9B7D2A4F6E15";
  std::vector<std::uint8_t> ours(kBytes), theirs(kBytes);
  for (std::size_t i = 0; i < kBytes; ++i) ours[i] = theirs[i] = static_cast<std::uint8_t>(i * 131 + 7);

  KelUtil::CKelUtilBlowFish cipher(reinterpret_cast<const std::uint8_t*>(key), 32);
  BF_KEY bfKey;
  BF_set_key(&bfKey, 32, reinterpret_cast<const unsigned char*>(key));

  const double oursRate = Best([&] { cipher.Encrypt(ours.data(), ours.size(), KelUtil::CKelUtilBlowFish::ModeEcb); });
  const double theirRate = Best([&] {
    for (std::size_t i = 0; i < kBytes; i += 8) BF_ecb_encrypt(&theirs[i], &theirs[i], &bfKey, BF_ENCRYPT);
  });
  if (ours != theirs) {
    std::fprintf(stderr, "blowfish_bench: the two ciphers disagree\n");
    return 1;
  }
  const double ratio = oursRate / theirRate;
  std::printf("CKelUtilBlowFish ECB   %8.1f MiB/s\nlibcrypto BF_ecb_encrypt %6.1f MiB/s\nratio %.2f (goal >= 0.70): %s\n",
              oursRate, theirRate, ratio, ratio >= 0.7 ? "met" : "MISSED");
  return ratio >= 0.7 ? 0 : 1;
}
