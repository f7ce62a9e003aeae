#pragma once
// Walks the process's memory map (/proc/self/maps) line by line with open and read only,
// for the crash handler: no allocation, a line at a time in fixed buffers.
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct CrashMapping {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t offset = 0;
  std::uint64_t inode = 0;
  char perms[5] = {};          // "r-xp"
  const char* path = "";       // "" for anonymous memory, "[stack]" and the like for the kernel's
  std::size_t pathLength = 0;
  const char* line = "";       // the whole line without its newline
  std::size_t lineLength = 0;

  bool Readable() const { return perms[0] == 'r'; }
  bool IsFile() const { return pathLength && path[0] == '/'; }
  bool Holds(std::uint64_t address) const { return address >= start && address < end; }
};

class CCrashMaps {
 public:
  using Visit = bool (*)(const CrashMapping& mapping, void* context);  // false stops the walk

  // Calls visit for every line; false when the map could not be opened.
  static bool ForEachRaw(Visit visit, void* context);

  template <class F>
  static bool ForEach(F&& f) {
    using Fn = std::remove_reference_t<F>;
    return ForEachRaw([](const CrashMapping& m, void* c) { return (*static_cast<Fn*>(c))(m); }, &f);
  }

  // Parses one line of the map; false when it is not of the expected form.
  static bool Parse(const char* line, std::size_t length, CrashMapping& mapping);
};
