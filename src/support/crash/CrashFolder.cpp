/*
 * Picks the crash folder: the program folder when it is writable, otherwise the state folder,
 * which it may create.
 */
#include "support/crash/CrashFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "support/crash/CrashFacts.h"
#include "support/crash/CrashText.h"

namespace {

bool CopyInto(char* out, std::size_t size, const char* text) {
  const std::size_t n = CrashTextLength(text);
  // An empty state folder thus means no folder at all.
  if (n == 0 || n >= size) return false;
  for (std::size_t i = 0; i <= n; ++i) out[i] = text[i];
  return true;
}

// mkdir -p in the handler: each parent in turn, an existing one is fine.
void MakeFolders(char* path) {
  // Starting one past the first character means a leading slash never cuts an empty name; errors
  // from mkdir are not checked.
  for (char* p = path + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = 0;
    mkdir(path, 0700);
    *p = '/';
  }
  mkdir(path, 0700);
}

}  // namespace

bool CCrashFolder::Choose(const CCrashFacts& facts, char* out, std::size_t size, bool create) {
  if (access(facts.programFolder, W_OK) == 0) return CopyInto(out, size, facts.programFolder);
  if (!CopyInto(out, size, facts.stateFolder)) return false;
  if (create) MakeFolders(out);
  return true;
}
