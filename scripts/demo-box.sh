#!/usr/bin/env bash
# Starts the Luvento box simulator for the demo on 127.0.0.1 (port 8088 unless --port is
# given; further arguments go to the simulator). On first run it writes the simulator's
# settings into the user's demo folder: a demo user with a random password, demanded by
# Digest on box requests under /secure. Installations use
#   http://127.0.0.1:8088/box          (open)
#   http://127.0.0.1:8088/secure/box   (user "demo", the password from the settings file)
# and the live page is http://127.0.0.1:8088/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >/dev/null
cmake --preset dev >/dev/null
cmake --build --preset dev --target luvento-box-sim >/dev/null

source scripts/demo-settings.sh
echo "demo-box: settings $demo_settings; stop with Ctrl+C"
exec ./build/dev/tools/luvento-box-sim/luvento-box-sim --config "$demo_settings" "$@"
