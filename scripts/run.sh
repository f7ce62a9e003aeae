#!/usr/bin/env bash
# Installs what is missing, builds the editor and installs it for this user, prepares its
# folders, starts the Luvento box simulator with a demo project (made on first run) and
# then the editor on that project. Arguments go to the editor.
# Without a display the simulator is left running for the editor started later, and the
# script prints how to start the editor and how to stop the simulator. A simulator left
# running by an earlier run is used again.
# LUVENTO_SKIP_BUILD=1: the programs are already installed under the prefix; nothing is
# installed or built.
set -euo pipefail
cd "$(dirname "$0")/.."

prefix="${LUVENTO_PREFIX:-$HOME/.local/opt/luvento}"
state="${XDG_STATE_HOME:-$HOME/.local/state}/KelC"
if [ "${LUVENTO_SKIP_BUILD:-0}" != 1 ]; then
  bash scripts/install-deps.sh >/dev/null
  cmake --preset dev -DCMAKE_INSTALL_PREFIX="$prefix" -DLUVENTO_STATE_DIR="$state" >/dev/null
  cmake --build --preset dev --target KelLuventoEditor kelluvento luvento-box-sim KelCrashReport luvento_help_pdf luvento_man_pages
  cmake --install build/dev >/dev/null
fi
mkdir -p "$state/Data" "$state/Temp"
bin="$prefix/bin"

source scripts/demo-settings.sh
simulator_log="$demo_dir/box-sim.log"
simulator_pid_file="$demo_dir/box-sim.pid"

# The simulator an earlier run left running, if that process is still the simulator.
running_simulator() {
  local pid
  pid="$(cat "$simulator_pid_file" 2>/dev/null)" || return 1
  [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q 'luvento-box-sim' || return 1
  echo "$pid"
}

# The address the simulator listens on, as it logs it once it listens (its settings may ask
# for any free port); waits at most ten seconds, and gives up at once when it has ended.
simulator_address() {
  local pid="$1" address
  for _ in $(seq 100); do
    address="$(sed -n 's|.*listening on \(http://[^ ]*/\).*|\1|p' "$simulator_log" 2>/dev/null | tail -n 1)"
    [ -n "$address" ] && { echo "$address"; return 0; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "The box simulator did not start; its log ($simulator_log):" >&2
  tail -n 5 "$simulator_log" >&2 || true
  return 1
}

started=""
if simulator="$(running_simulator)"; then
  echo "Box simulator already running (process $simulator)"
else
  # A session of its own: it outlives this script and the terminal when there is no
  # display, and this script stops it itself when it ran the editor.
  setsid "$bin/luvento-box-sim" --config "$demo_settings" </dev/null >"$simulator_log" 2>&1 &
  simulator=$!
  started="$simulator"
  echo "$simulator" >"$simulator_pid_file"
  trap 'kill $started 2>/dev/null || true' EXIT
fi
address="$(simulator_address "$simulator")"

# The demo project: one box on the open path, one behind Digest authentication.
if [ ! -s "$demo_dir/project" ]; then
  created="$("$bin/kelluvento" projects create "Luvento demo" --author "Luvento editor" \
               --description "Two boxes on the local Luvento box simulator")"
  gid="$(sed -n 's/.*"gid":"\([^"]*\)".*/\1/p' <<<"$created")"
  file="$(sed -n 's/.*"file":"\([^"]*\)".*/\1/p' <<<"$created")"
  "$bin/kelluvento" project add-installation "$file" --name "Foyer" --url "${address}box" \
    --room 1 --description "Room 1 of the simulator" --project-name "Luvento demo" >/dev/null
  KELLUVENTO_PASSWORD="$(demo_password)" "$bin/kelluvento" project add-installation "$file" --name "Hall" \
    --url "${address}secure/box" --user demo --all-rooms --description "All rooms, with Digest" \
    --project-name "Luvento demo" >/dev/null
  echo "$gid" >"$demo_dir/project"
fi
gid="$(cat "$demo_dir/project")"

echo "Box simulator: $address (its log: $simulator_log)"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  trap - EXIT
  echo "There is no display here. The box simulator keeps running for the editor; stop it with: kill $simulator"
  echo "Start the editor on a virtual display with"
  echo "  xvfb-run -a $bin/KelLuventoEditor /LuventoEdit {$gid}"
  echo "or, without windows, under Qt's offscreen platform:"
  echo "  QT_QPA_PLATFORM=offscreen $bin/KelLuventoEditor /LuventoEdit {$gid}"
  exit 0
fi
[ -n "$started" ] || echo "It stays running after the editor; stop it with: kill $simulator"
"$bin/KelLuventoEditor" /LuventoEdit "{$gid}" "$@"
