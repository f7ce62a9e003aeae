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
