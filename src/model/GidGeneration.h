#pragma once
// Counts the changes of installation and data point GIDs in this process, so that an
// index by GID knows when it must be built again (GIDs change while a file is read).
#include <cstdint>

std::uint64_t GidGeneration();
void NoteGidChanged();
