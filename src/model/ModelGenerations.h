#pragma once
// Counters of changes in this process's installations, so that what is derived from all
// of them (an index by GID, "every installation connected", the boxes' availability) is
// worked out again only after a change, not on every tick of a building of thousands.
#include <cstdint>

// Installation and data point GIDs (they change while a file is read).
std::uint64_t GidGeneration();
void NoteGidChanged();
// Installations added or removed, connected or disconnected, or whose last request's
// outcome turned.
std::uint64_t LinkGeneration();
void NoteLinkChanged();
// Installations whose traffic gave a new red line (a failing box gives one per request:
// only those who show the last red line follow this).
std::uint64_t RedLineGeneration();
void NoteRedLineChanged();
