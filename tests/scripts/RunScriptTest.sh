#!/usr/bin/env bash
# scripts/run.sh without a display: after it has returned, the box simulator still answers
# at the address it printed, the demo project's boxes reach it, the script said how to stop
# it, and a second run uses the same simulator instead of starting another. The programs of
# this build stand in for an install (LUVENTO_SKIP_BUILD), the simulator takes any free
# loopback port, and the test stops it.
# Usage: RunScriptTest.sh SOURCE_DIR KELLUVENTO LUVENTO_BOX_SIM
set -euo pipefail
source_dir="$1"
kelluvento="$(realpath "$2")"
simulator="$(realpath "$3")"
tmp="$(mktemp -d)"
demo="$tmp/state/KelC/demo"
stop_simulator() {
  local pid
  pid="$(cat "$demo/box-sim.pid" 2>/dev/null)" || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}
trap 'stop_simulator; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$tmp/prefix/bin" "$demo"
ln -s "$kelluvento" "$tmp/prefix/bin/kelluvento"
ln -s "$simulator" "$tmp/prefix/bin/luvento-box-sim"
printf 'port = 0\nbind = 127.0.0.1\nrealm = Luvento demo box\nuser = demo\npassword = demo-test\nprotected-path = /secure\n' \
  >"$demo/luvento-box-sim.conf"
export HOME="$tmp" XDG_STATE_HOME="$tmp/state" LUVENTO_PREFIX="$tmp/prefix" LUVENTO_SKIP_BUILD=1
export KELC_DATA_DIR="$tmp/state/KelC/Data" KELC_USER_REG="$tmp/user.reg" KELC_MACHINE_REG="$tmp/machine.reg"
unset DISPLAY WAYLAND_DISPLAY

run() { timeout 60 bash "$source_dir/scripts/run.sh" >"$tmp/out.$1" 2>&1 || fail "run.sh failed: $(cat "$tmp/out.$1")"; }
said() { sed -n "$2" "$tmp/out.$1"; }

run 1
address="$(said 1 's|^Box simulator: \(http://127\.0\.0\.1:[0-9]*/\) .*|\1|p')"
[ -n "$address" ] || fail "no simulator address in: $(cat "$tmp/out.1")"
pid="$(said 1 's/.*stop it with: kill \([0-9]*\)$/\1/p')"
[ -n "$pid" ] || fail "run.sh does not say how to stop the simulator: $(cat "$tmp/out.1")"
[ "$pid" = "$(cat "$demo/box-sim.pid")" ] || fail "the process named is not the simulator started"
grep -q 'xvfb-run -a ' "$tmp/out.1" || fail "no xvfb-run advice: $(cat "$tmp/out.1")"

curl -sf --max-time 5 "${address}state" >/dev/null || fail "the simulator does not answer after run.sh returned"
# The demo project's first box (room 1 in the dialog) reaches the simulator's first room.
project="$KELC_DATA_DIR/Projects/$(cat "$demo/project")/KelLuventoData.xml"
foyer="$("$kelluvento" project dump "$project" | sed -n 's/.*"name":"Foyer","url":"\([^"]*\)".*/\1/p')"
[ "$foyer" = "${address}box" ] || fail "the demo project's Foyer is at '$foyer', not on the simulator"
"$kelluvento" box send --url "$foyer" --room 1 lightness=42 >/dev/null || fail "the demo box does not take a request"
curl -sf --max-time 5 "${address}state" | grep -q '"Lightness":42' || fail "the simulator did not keep the value"

run 2
grep -q "already running (process $pid)" "$tmp/out.2" || fail "a second run did not use the running simulator: $(cat "$tmp/out.2")"
[ "$(said 2 's/.*stop it with: kill \([0-9]*\)$/\1/p')" = "$pid" ] || fail "the second run names another process"

kill "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the simulator did not stop as the script said"
echo "PASS: the simulator outlived run.sh at $address and stopped with kill $pid"
