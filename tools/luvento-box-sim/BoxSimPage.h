#pragma once
// The live page, resources/box-sim/index.html, built into the program.
#include <cstddef>

extern const char kBoxSimPage[];
extern const std::size_t kBoxSimPageSize;
