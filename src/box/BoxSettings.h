#pragma once
// The query parameter names the boxes understand and the transport limits, one set for
// the whole program (read from the "Luvento Settings" at start).
#include <array>
#include <string>

struct CLuventoBoxSettings {
  std::string cmdR = "R";
  std::string cmdG = "G";
  std::string cmdB = "B";
  std::string cmdW = "W";
  std::string cmdTK = "TK";
  std::string cmdACV = "ACV";
  std::string cmdL = "Lightness";
  std::string cmdX = "X";
  std::string cmdY = "Y";
  std::string cmdExt = "LBManual";
  // A box that never answers must not hold the program for libcurl's five minutes.
  static constexpr long kDefaultConnectTimeoutMs = 5000;
  static constexpr long kDefaultRequestTimeoutMs = 10000;
  long connectTimeoutMs = kDefaultConnectTimeoutMs;
  long requestTimeoutMs = kDefaultRequestTimeoutMs;
  // Open connections to all boxes together, well below the open-file limit.
  static constexpr long kDefaultMaxBoxConnections = 256;
  long maxBoxConnections = kDefaultMaxBoxConnections;
};
