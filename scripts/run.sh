#!/usr/bin/env bash
# Installs what is missing, builds the editor and installs it for this user, prepares its
# folders, starts the Luvento box simulator with a demo project (made on first run) and
# then the editor on that project. Arguments go to the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >/dev/null

prefix="${LUVENTO_PREFIX:-$HOME/.local/opt/luvento}"
state="${XDG_STATE_HOME:-$HOME/.local/state}/KelC"
cmake --preset dev -DCMAKE_INSTALL_PREFIX="$prefix" -DLUVENTO_STATE_DIR="$state" >/dev/null
cmake --build --preset dev --target KelLuventoEditor kelluvento luvento-box-sim KelCrashReport luvento_help_pdf luvento_man_pages
cmake --install build/dev >/dev/null
mkdir -p "$state/Data" "$state/Temp"
bin="$prefix/bin"

source scripts/demo-settings.sh
"$bin/luvento-box-sim" --config "$demo_settings" >"$demo_dir/box-sim.log" 2>&1 &
simulator=$!
trap 'kill $simulator 2>/dev/null || true' EXIT

# The demo project: one box on the open path, one behind Digest authentication.
if [ ! -s "$demo_dir/project" ]; then
  gid="$("$bin/kelluvento" projects create "Luvento demo" --author "Luvento editor" \
           --description "Two boxes on the local Luvento box simulator" | sed -n 's/.*"gid":"\([^"]*\)".*/\1/p')"
  file="$state/Data/Projects/$gid/KelLuventoData.xml"
  "$bin/kelluvento" project add-installation "$file" --name "Foyer" --url http://127.0.0.1:8088/box \
    --room 0 --description "Room 1 of the simulator" --project-name "Luvento demo" >/dev/null
  KELLUVENTO_PASSWORD="$(demo_password)" "$bin/kelluvento" project add-installation "$file" --name "Hall" \
    --url http://127.0.0.1:8088/secure/box --user demo --all-rooms --description "All rooms, with Digest" \
    --project-name "Luvento demo" >/dev/null
  echo "$gid" >"$demo_dir/project"
fi
gid="$(cat "$demo_dir/project")"

echo "Box simulator: http://127.0.0.1:8088/ (its log: $demo_dir/box-sim.log)"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display here. Start the editor on a virtual one with"
  echo "  xvfb-run -a $bin/KelLuventoEditor /LuventoEdit {$gid}"
  echo "or, without windows, under Qt's offscreen platform:"
  echo "  QT_QPA_PLATFORM=offscreen $bin/KelLuventoEditor /LuventoEdit {$gid}"
  exit 0
fi
"$bin/KelLuventoEditor" /LuventoEdit "{$gid}" "$@"
