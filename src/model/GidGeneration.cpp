#include "model/GidGeneration.h"

#include <atomic>

namespace {

std::atomic<std::uint64_t> generation{0};

}  // namespace

std::uint64_t GidGeneration() { return generation.load(std::memory_order_relaxed); }

void NoteGidChanged() { generation.fetch_add(1, std::memory_order_relaxed); }
