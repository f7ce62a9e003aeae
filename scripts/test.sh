#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs every test; then
# builds the core once more with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# its tests again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

cmake --preset ci
cmake --build --preset ci
ctest --preset ci

cmake --preset asan
cmake --build --preset asan
ctest --preset asan

# The main document's packet queue under eight posting threads, with ThreadSanitizer
# (only that test is built).
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan

# The sequence line parser under libFuzzer (clang) for a short while; new inputs it
# finds stay in the build folder, the seeds in fuzz/corpus are only read.
# Any clang will do: the unversioned one if present, else the newest versioned one.
clangxx=$(command -v clang++ || ls /usr/bin/clang++-[0-9]* 2>/dev/null | sort -V | tail -n 1)
cmake --preset fuzz -DCMAKE_CXX_COMPILER="$clangxx"
cmake --build --preset fuzz
mkdir -p build/fuzz/corpus/sequence_line
./build/fuzz/sequence_line_fuzzer -max_total_time=20 build/fuzz/corpus/sequence_line fuzz/corpus/sequence_line

# The project file reader under libFuzzer for a short while, seeded with sample projects.
mkdir -p build/fuzz/corpus/project_file
./build/fuzz/project_file_reader_fuzzer -max_total_time=20 -dict=fuzz/project_file.dict \
  build/fuzz/corpus/project_file fuzz/corpus/project_file

# What another MQTT client may publish to the gateway, seeded with light commands.
mkdir -p build/fuzz/corpus/light_command
./build/fuzz/light_command_fuzzer -max_total_time=20 -dict=fuzz/light_command.dict \
  build/fuzz/corpus/light_command fuzz/corpus/light_command
