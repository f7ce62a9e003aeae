#!/usr/bin/env bash
# The headless service as the package sets it up, run as the user kelc the way its unit
# runs it: an install by an older package (folders of the group kelc, a project the
# service made as root) is configured by the package's postinst; the service then loads
# that project, serves its data points through a real Mosquitto broker to the box
# simulator, saves on SIGTERM, and leaves nothing of its own outside the state folder and
# its runtime folder.
#
# It runs in a mount namespace of its own (unshare): /etc is a copy and /var/lib and /run
# are empty, so the user, the group and the folders the package makes never reach this
# machine; and in a process namespace of its own, so that whatever it started ends with it,
# whichever way it ends. Needs root, unshare and setpriv (util-linux), mosquitto and its
# clients.
# Usage: unshare --mount --pid --fork --kill-child --mount-proc --propagation private \
#          ServiceAsKelcTest.sh ROOT CONTROL WORK FIXTURE
#   ROOT the extracted package, CONTROL its maintainer scripts, WORK a folder the user
#   kelc may pass through, FIXTURE the project file template.
set -euo pipefail
root="$1"
control="$2"
work="$3"
fixture="$4"
state=/var/lib/KelC
fail() { echo "FAIL: $*" >&2; exit 1; }
pids=()
# The broker, the simulator and the service get SIGTERM and five seconds, then SIGKILL.
stop_all() {
  local p alive
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for _ in $(seq 50); do
    alive=""
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ -n "$alive" ] || return 0
    timeout 0.1 tail -f /dev/null || true  # a bounded wait for the stops
  done
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
}
trap stop_all EXIT

cp -a /etc "$work/etc"
mount --bind "$work/etc" /etc
mount -t tmpfs -o mode=0755 tmpfs /var/lib
mount -t tmpfs -o mode=0755 tmpfs /run

# A free loopback port: the broker refuses one in use, so try a few.
broker_port=""
for _ in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 20000))
  printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" >"$work/mosquitto.conf"
  mosquitto -c "$work/mosquitto.conf" >"$work/mosquitto.log" 2>&1 &
  broker=$!
  pids+=($broker)
  for _ in $(seq 50); do
    kill -0 "$broker" 2>/dev/null || break
    if timeout 5 mosquitto_pub -h 127.0.0.1 -p "$port" -t probe -m up 2>/dev/null; then broker_port="$port"; break 2; fi
    timeout 0.1 tail -f /dev/null || true  # a bounded wait for the broker's listener
  done
done
[ -n "$broker_port" ] || { cat "$work/mosquitto.log"; fail "no Mosquitto broker on 127.0.0.1"; }

# A settings file of its own, empty: an open box, whatever this machine's user configured.
: >"$work/box-sim.conf"
"$root/usr/bin/luvento-box-sim" --port 0 --bind 127.0.0.1 --config "$work/box-sim.conf" >"$work/box.log" 2>&1 &
pids+=($!)
box_url=""
for _ in $(seq 100); do
  box_url="$(sed -n 's/^luvento-box-sim: listening on \(http[^ ]*\).*/\1/p' "$work/box.log")"
  [ -n "$box_url" ] && break
  timeout 0.1 tail -f /dev/null || true  # a bounded wait for the simulator's first line
done
[ -n "$box_url" ] || { cat "$work/box.log"; fail "the box simulator did not start"; }

# What an older package left: the group, its folders, the machine hive, and a project the
# service made while it ran as root; and a file of one of the editor's users.
addgroup --system kelc >/dev/null
for dir in "$state" "$state/Data" "$state/Temp" "$state/Report"; do
  mkdir -p "$dir" && chgrp kelc "$dir" && chmod 2775 "$dir"
done
mkdir -p /etc/KelC
{
  cat "$root/etc/KelC/system.reg"
  printf '\n[Software\\Morvanti\\KelC\\KelLuventoEditor\\MQTT]\n"Enabled"=dword:00000001\n'
  printf '"Host"="127.0.0.1"\n"Port"=dword:%08x\n' "$broker_port"
} >/etc/KelC/system.reg
kelluvento="$root/usr/bin/kelluvento"
gid="$("$kelluvento" projects create Hall | sed -n 's/.*"gid":"\([^"]*\)".*/\1/p')"
[ -n "$gid" ] || fail "kelluvento made no project"
project="$state/Data/Projects/$gid"
sed "s|@BOX_URL@|${box_url%/}/cmd|" "$fixture" >"$work/project.xml"
"$kelluvento" project resave "$work/project.xml" "$project/KelLuventoData.xml" --name Hall >/dev/null ||
  fail "kelluvento did not write the project file"
install -d -o 4711 -g kelc -m 0700 "$state/Data/Projects/ann"
# What a member of the group kelc could have put there: a second name and a link of a
# file of root's outside the state folder.
install -m 0600 /dev/null /var/lib/root-only
ln /var/lib/root-only "$state/Data/second-name"
ln -s /var/lib/root-only "$state/Data/link"

sh "$control/postinst" configure || fail "postinst configure"

IFS=: read -r _ _ _ _ _ home shell < <(getent passwd kelc) || fail "postinst made no user kelc"
[ "$home" = "$state" ] || fail "the home of kelc is $home, not $state"
[ "$shell" = /usr/sbin/nologin ] || fail "kelc has the login shell $shell"
[ "$(id -gn kelc)" = kelc ] || fail "the group of kelc is $(id -gn kelc)"
for path in "$state" "$state/Data" "$state/Temp" "$state/Report" "$project" "$project/KelLuventoData.xml"; do
  [ "$(stat -c %U:%G "$path")" = kelc:kelc ] || fail "$path belongs to $(stat -c %U:%G "$path") after postinst"
done
[ "$(stat -c %a "$state/Data")" = 2775 ] || fail "$state/Data has mode $(stat -c %a "$state/Data")"
[ "$(stat -c %u "$state/Data/Projects/ann")" = 4711 ] || fail "postinst took a user's folder"
[ "$(stat -c %U /var/lib/root-only)" = root ] || fail "postinst gave a file outside the state folder to kelc"
rm "$state/Data/second-name" "$state/Data/link"
sh "$control/postinst" configure || fail "postinst configure a second time"
# The project folder inherits the group of the set-group-ID data folder: a file shared
# with the group (0660) stays so when the service saves it; a private one stays private.
mode_before="$(stat -c %a "$project/KelLuventoData.xml")"
case "$mode_before" in 600 | 660) ;; *) fail "kelluvento made the project file $mode_before" ;; esac

# The service as its unit starts it: the unit's user, group, umask and environment, no
# privileges, and (where the kernel can) no memory that is both writable and executable.
unit="$root/lib/systemd/system/KelLuventoEditor@.service"
install -d -o kelc -g kelc -m 0700 /run/KelC
mapfile -t unit_env < <(sed -n 's/^Environment=//p' "$unit" | sed 's|%t|/run|g')
no_wx=()
case "$(uname -m)" in  # prctl(PR_SET_MDWE, PR_MDWE_REFUSE_EXEC_GAIN), kept across exec
  x86_64) no_wx=(perl -e 'syscall(157, 65, 1, 0, 0, 0) == 0 or die "PR_SET_MDWE: $!\n"; exec @ARGV or die "$!\n"' --) ;;
  aarch64) no_wx=(perl -e 'syscall(167, 65, 1, 0, 0, 0) == 0 or die "PR_SET_MDWE: $!\n"; exec @ARGV or die "$!\n"' --) ;;
esac
if [ ${#no_wx[@]} -gt 0 ] && ! "${no_wx[@]}" true 2>"$work/mdwe.log"; then
  echo "NOTE: this kernel cannot refuse writable executable memory ($(cat "$work/mdwe.log")): MemoryDenyWriteExecute of the unit is not tried here" >&2
  no_wx=()
fi
[ ${#no_wx[@]} -gt 0 ] || echo "NOTE: MemoryDenyWriteExecute of the unit is not tried on $(uname -m)" >&2
(
  cd /
  umask 0077
  exec "${no_wx[@]}" setpriv --reuid=kelc --regid=kelc --init-groups --no-new-privs --inh-caps=-all --bounding-set=-all \
    env -i PATH=/usr/bin:/bin HOME="$home" USER=kelc LOGNAME=kelc "${unit_env[@]}" \
    "$root/usr/bin/KelLuventoEditor" --headless /LuventoEdit "{$gid}"
) >"$work/service.out" 2>"$work/service.err" &
service=$!
pids+=($service)
show() { echo "--- service output"; cat "$work/service.out" "$work/service.err"; } >&2

red=E0000001-0000-0000-0000-000000000000
topic="luvento/$gid/$red"
# A write before the gateway has subscribed is lost: read until the gateway answers.
answered=""
for _ in $(seq 30); do
  kill -0 "$service" 2>/dev/null || { show; fail "the service ended at start"; }
  timeout 5 mosquitto_pub -h 127.0.0.1 -p "$broker_port" -q 1 -t "$topic/get" -m "" || true
  if timeout 5 mosquitto_sub -h 127.0.0.1 -p "$broker_port" -t "$topic/state" -C 1 -W 1 >/dev/null 2>&1; then
    answered=1
    break
  fi
done
[ -n "$answered" ] || { show; fail "the service does not answer through the broker"; }
timeout 5 mosquitto_pub -h 127.0.0.1 -p "$broker_port" -q 1 -t "$topic/set" -m 42 || fail "the broker took no write"
echoed=""
for _ in $(seq 20); do
  state_now="$(timeout 5 mosquitto_sub -h 127.0.0.1 -p "$broker_port" -t "$topic/state" -C 1 -W 1 2>/dev/null || true)"
  if grep -q '"status":192' <<<"$state_now" && grep -Eq '"value":42(\.0)?[,}]' <<<"$state_now"; then
    echoed=1
    break
  fi
done
[ -n "$echoed" ] || { show; fail "a write through the broker was not echoed by the box (last state: $state_now)"; }

kill -TERM "$service"
status=""
for _ in $(seq 300); do
  if ! kill -0 "$service" 2>/dev/null; then
    wait "$service" && status=0 || status=$?
    break
  fi
  timeout 0.1 tail -f /dev/null || true  # a bounded wait for the stop
done
[ "$status" = 0 ] || { show; fail "the service did not stop cleanly on SIGTERM (status ${status:-none})"; }

file="$project/KelLuventoData.xml"
grep -q "NAME=\"Red\" ACCESS=\"2\" VALUE=\"42.000\"" "$file" || { show; fail "the write was not saved in $file"; }
[ "$(stat -c %U:%a "$file")" = "kelc:$mode_before" ] ||
  fail "$file is $(stat -c %U:%a "$file") after the save, was kelc:$mode_before"
[ -d "$state/Data/Trace" ] && [ "$(stat -c %U "$state/Data/Trace")" = kelc ] || { show; fail "no trace of the service"; }
if grep -q "without the trace lock" "$work/service.err"; then show; fail "the trace lock has no folder of the service's own"; fi
# Nothing of the service's outside its folders: not on the root file system, not in the
# shared temporary folders (its unit gives it a private /tmp besides).
outside="$(find / /tmp /var/tmp /dev/shm -xdev -user kelc 2>/dev/null | head -5)"
[ -z "$outside" ] || fail "the service wrote outside its folders: $outside"
echo "PASS: the service ran as kelc (project $gid, broker port $broker_port)"
