#pragma once
// The constant tables every Blowfish key schedule starts from.
#include <cstdint>

namespace KelUtil::blowfish_pi {
extern const std::uint32_t kP[18];
extern const std::uint32_t kS[4][256];
}  // namespace KelUtil::blowfish_pi
