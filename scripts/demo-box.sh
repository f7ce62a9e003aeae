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

demo="${XDG_STATE_HOME:-$HOME/.local/state}/KelC/demo"
settings="$demo/luvento-box-sim.conf"
if [ ! -f "$settings" ]; then
  mkdir -p "$demo"
  # The password lives only in this file, readable by the user alone.
  (
    umask 077
    password="$(od -An -tx1 -N12 /dev/urandom | tr -d ' \n')"
    printf '# Settings of the demo box simulator (scripts/demo-box.sh)\nport = 8088\nbind = 127.0.0.1\nrealm = Luvento demo box\nuser = demo\npassword = %s\nprotected-path = /secure\n' \
      "$password" > "$settings"
  )
  echo "demo-box: wrote $settings"
fi
echo "demo-box: settings $settings; stop with Ctrl+C"
exec ./build/dev/tools/luvento-box-sim/luvento-box-sim --config "$settings" "$@"
