#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >/dev/null
cmake --preset dev >/dev/null
cmake --build --preset dev
if [ $# -eq 0 ]; then set -- --help; fi
exec ./build/dev/tools/kelluvento/kelluvento "$@"
