#pragma once
// The rules for project names: what is valid, when two names are the same, and the
// ".Luvento" suffix the organizer adds when it creates a project.
#include <optional>
#include <string>
#include <string_view>

class CKelLuventoProjectName {
 public:
  static constexpr std::size_t kMaxChars = 64;

  // Not empty, valid UTF-8, at most kMaxChars characters, no control characters, no
  // path or wildcard characters, no "..", no blank at either end.
  static bool IsValid(std::string_view name) { return !Problem(name); }
  // Why a name is not valid, as a sentence for the person who typed it; nothing when it is.
  static std::optional<std::string> Problem(std::string_view name);
  // Lower-cased, so that names differing only in case compare equal.
  static std::u32string Fold(std::string_view name);
  static bool SameName(std::string_view a, std::string_view b) { return Fold(a) == Fold(b); }
  // name without a trailing ".Luvento" (any case).
  static std::string StripSuffix(std::string_view name);
};
