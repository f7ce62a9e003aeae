#include "sequences/SequenceDirectory.h"

#include <algorithm>
#include <system_error>

#include "platform/PathJoin.h"

namespace fs = std::filesystem;

std::string MakeSequenceDirectory(const std::string& appPath) {
  std::string app = WithoutTrailingSeparators(appPath);
  return (fs::path(app.empty() ? "/" : app) / "LuventoEditor" / "Sequences").string();
}

std::string JoinSequencePath(const std::string& directory, const std::string& name) {
  // Joined as text: an absolute name must not replace the directory in what is shown.
  return JoinPath(directory, name);
}

std::optional<fs::path> ResolveSequenceFile(const std::string& directory, const std::string& name) {
  fs::path relative(name);
  if (name.empty() || relative.has_root_path()) return std::nullopt;
  for (const fs::path& part : relative)
    if (part == "..") return std::nullopt;
  std::error_code ec;
  fs::path root = fs::canonical(directory, ec);
  if (ec) return std::nullopt;
  fs::path file = fs::canonical(root / relative, ec);
  if (ec) return std::nullopt;
  // Inside means: every component of the directory, then at least one more.
  auto [inRoot, inFile] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (inRoot != root.end() || inFile == file.end()) return std::nullopt;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

SequenceNameList ListSequenceNames(const std::string& directory, std::size_t limit) {
  SequenceNameList list;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    // The walk does not follow links to folders, so a plain file it meets lies inside the
    // directory; only a link needs resolving (a few system calls per name).
    std::error_code statEc;
    const bool link = it->is_symlink(statEc);
    if (!link && !it->is_regular_file(statEc)) continue;
    const std::string name = it->path().lexically_relative(directory).generic_string();
    if (!link || ResolveSequenceFile(directory, name)) list.names.push_back(name);
  }
  list.found = list.names.size();
  std::sort(list.names.begin(), list.names.end());
  if (list.names.size() > limit) list.names.resize(limit);
  return list;
}
