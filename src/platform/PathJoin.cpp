/*
 * Joins folder texts and names as plain strings, dropping the folder's trailing separators of
 * either kind and putting one "/" between.
 */
#include "platform/PathJoin.h"

namespace {
bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

std::string WithoutTrailingSeparators(std::string folder) {
  const bool rooted = !folder.empty() && IsSeparator(folder.front());
  while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  if (folder.empty() && rooted) return "/";
  return folder;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (name.empty()) return folder;
  const std::string base = WithoutTrailingSeparators(folder);
  // The root keeps its one slash: "/" and "x" give "/x", not "//x".
  return base == "/" ? base + name : base + "/" + name;
}
