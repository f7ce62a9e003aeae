// A stand-in for the editor's entry in the crash tests: the same guarded entry, with a
// trigger chosen by the first argument. Built for the tests only.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/crash/CrashHandler.h"

namespace {

// Deep enough frames that the overflow is quick; the volatile buffer keeps the recursion
// from becoming a loop.
int Recurse(int depth) {
  if (depth < 0) return 0;  // never: it only tells the compiler the recursion can end
  volatile char frame[1024];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

// The processor's fault, not the undefined-behaviour sanitizer's report, is what is wanted.
__attribute__((no_sanitize("integer-divide-by-zero"))) int Divide(int numerator, int denominator) {
  return numerator / denominator;
}

int Trigger(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "";
  // The address comes through a volatile so that the compiler cannot see it is bad.
  volatile std::uintptr_t unmapped = 16;
  if (!std::strcmp(what, "read")) return *reinterpret_cast<volatile int*>(unmapped);
  if (!std::strcmp(what, "write")) {
    *reinterpret_cast<volatile int*>(unmapped) = 1;
    return 0;
  }
  if (!std::strcmp(what, "abort")) std::abort();
  if (!std::strcmp(what, "divide")) {
    volatile int numerator = 7, zero = 0;
    return Divide(numerator, zero);
  }
  if (!std::strcmp(what, "illegal")) __builtin_trap();
  if (!std::strcmp(what, "overflow")) return Recurse(0);
  if (!std::strcmp(what, "bus")) {
    // A page of an empty file: touching it finds nothing to read in.
    const int fd = memfd_create("crash-bus", 0);
    auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    return page[0];
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunCrashGuarded(argc, argv, Trigger); }
