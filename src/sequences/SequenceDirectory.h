#pragma once
// The sequence directory and the files a sequence name may reach in it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// "App" path + "/LuventoEditor/Sequences"; trailing separators of the "App" value are
// dropped, so an empty value gives "/LuventoEditor/Sequences".
std::string MakeSequenceDirectory(const std::string& appPath);

// The path under which a named sequence is loaded and reported: directory + "/" + name.
std::string JoinSequencePath(const std::string& directory, const std::string& name);

// The file a sequence name stands for, resolved, when it is a regular file inside the
// directory. The name comes from a data point the visualisation may write, so absolute
// names, ".." and links that lead out of the directory are refused.
std::optional<std::filesystem::path> ResolveSequenceFile(const std::string& directory, const std::string& name);

struct SequenceNameList {
  std::vector<std::string> names;  // sorted; at most the limit asked for
  std::size_t found = 0;           // every name found, also those beyond the limit
};

// The names in the directory (and its folders) that reach a sequence file, sorted: the
// names a user may write to start a sequence. Only the first limit of them are kept.
SequenceNameList ListSequenceNames(const std::string& directory, std::size_t limit);
