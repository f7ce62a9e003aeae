#pragma once
// How much a message on each kind of the gateway's topics may carry: the most its request
// can mean. Checked before anything of the message is copied.
#include <cstddef>

namespace mqtt_bounds {

// A data point's new value: a number, or a sequence name, which is a file name.
constexpr std::size_t kMaxWriteBytes = 255;
// A light's JSON command: state, brightness, colour, colour temperature, x/y and
// transition, with an effect (a sequence name) written entirely in escapes.
constexpr std::size_t kMaxLightCommandBytes = 4096;
// Of a message that is ignored, this much is quoted in its line.
constexpr std::size_t kQuotedBytes = 64;

}  // namespace mqtt_bounds
