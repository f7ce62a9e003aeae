/*
 * Three process-wide counters that only rise; a reader keeps the value it last built from and
 * rebuilds when the current one differs. Relaxed atomics suffice because only the count is
 * compared and no other memory is ordered by it.
 */
#include "model/ModelGenerations.h"

#include <atomic>

namespace {

std::atomic<std::uint64_t> gids{0};
std::atomic<std::uint64_t> links{0};
std::atomic<std::uint64_t> redLines{0};

}  // namespace

std::uint64_t GidGeneration() { return gids.load(std::memory_order_relaxed); }
void NoteGidChanged() { gids.fetch_add(1, std::memory_order_relaxed); }
std::uint64_t LinkGeneration() { return links.load(std::memory_order_relaxed); }
void NoteLinkChanged() { links.fetch_add(1, std::memory_order_relaxed); }
std::uint64_t RedLineGeneration() { return redLines.load(std::memory_order_relaxed); }
void NoteRedLineChanged() { redLines.fetch_add(1, std::memory_order_relaxed); }
