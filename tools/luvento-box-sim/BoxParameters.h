#pragma once
// The quantities a Luvento box takes, under the parameter names the editor sends by
// default, with the ranges the editor keeps its data points in. A value outside its
// range can only come from a client that is not the editor, so the box refuses it.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

struct BoxParameter {
  std::string_view name;  // as it stands in the query: "R", "Lightness", "LBManual"
  std::int64_t minimum;
  std::int64_t maximum;
};

enum BoxParameterIndex : std::size_t {
  kParamRed,
  kParamGreen,
  kParamBlue,
  kParamWhite,
  kParamColorTemperature,
  kParamAcv,
  kParamLightness,
  kParamX,
  kParamY,
  kParamExt,
  kBoxParameterCount
};

inline constexpr std::array<BoxParameter, kBoxParameterCount> kBoxParameters = {{
    {"R", 0, 100},
    {"G", 0, 100},
    {"B", 0, 100},
    {"W", 0, 100},
    {"TK", 2000, 10000},
    {"ACV", 0, 100},
    {"Lightness", 0, 100},
    {"X", 150, 700},
    {"Y", 150, 700},
    {"LBManual", 0, 1},
}};

// The name that addresses one room; without it a request is meant for every room.
inline constexpr std::string_view kRoomParameter = "Room";
// Room numbers the protocol allows (zero-based) and the rooms this box has.
inline constexpr std::uint32_t kProtocolRoomCount = 16;
inline constexpr std::uint32_t kBoxRoomCount = 8;

std::optional<std::size_t> FindBoxParameter(std::string_view name);
