#!/usr/bin/env bash
# Builds the Debian package, extracts it (no install on this machine) and runs each
# extracted program with --version; checks where the package puts the machine hive, its
# writable folders, the service unit and the manual pages; lintian finds no error. The
# unit passes systemd's check and its exposure by systemd's security analysis is at most
# 2.0; the service runs as the package's user kelc (ServiceAsKelcTest.sh, in a mount
# namespace of its own). Exit status 77 (skipped) when the machine cannot run the
# service as another user; the reason is printed.
# Usage: DebPackageTest.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
chmod 0755 "$tmp"  # the service user runs the extracted programs
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$tmp/out") >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack"; }
debs=("$tmp"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package, got: ${debs[*]}"
deb="${debs[0]}"
root="$tmp/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$tmp/control"

for program in KelLuventoEditor kelluvento luvento-box-sim KelCrashReport; do
  out="$(env DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM=xcb "$root/usr/bin/$program" --version)" ||
    fail "$program --version failed"
  [ "$out" = "$program $version" ] || fail "$program --version gave: $out"
  [ -s "$root/usr/share/man/man1/$program.1.gz" ] || fail "no manual page $program(1)"
done

grep -qxF /etc/KelC/system.reg "$tmp/control/conffiles" || fail "/etc/KelC/system.reg is not a conffile"
for line in '"Data"="/var/lib/KelC/Data"' '"Temp"="/var/lib/KelC/Temp"' '"App"="/usr/share/KelC"' \
            '"ReportHTMLPath"="/var/lib/KelC/Report"'; do
  grep -qxF "$line" "$root/etc/KelC/system.reg" || fail "/etc/KelC/system.reg lacks $line"
done
[ -f "$root/var/lib/KelC/Report/LuventoReport.html" ] || fail "no report page in /var/lib/KelC/Report"
unit="$root/lib/systemd/system/KelLuventoEditor@.service"
grep -qxF 'ExecStart=/usr/bin/KelLuventoEditor --headless /UserPlay {%i}' "$unit" ||
  fail "no service unit in /lib/systemd/system"
[ ! -e "$root/usr/lib/systemd" ] || fail "a second service unit below /usr"
command -v systemd-analyze >/dev/null ||
  fail "systemd-analyze is missing (package systemd): the service unit cannot be checked; run scripts/install-deps.sh"
# Every key of the unit is one systemd knows, and its program is there to run (the
# extracted one: the package is not installed here).
sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$unit" >"$tmp/KelLuventoEditor@check.service"
if ! systemd-analyze verify "$tmp/KelLuventoEditor@check.service" >"$tmp/verify.log" 2>&1 ||
  grep -E 'Unknown|Invalid|Failed to parse|not executable' "$tmp/verify.log"; then
  cat "$tmp/verify.log"
  fail "systemd does not take every line of the service unit"
fi
# Confined as a network service is: systemd's exposure figure at most 2.0.
systemd-analyze security --offline=true --no-pager "$unit" >"$tmp/security.log" 2>&1 ||
  { cat "$tmp/security.log"; fail "systemd-analyze security --offline=true failed (systemd 250 or newer needed)"; }
exposure="$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9][0-9.]*\) .*/\1/p' "$tmp/security.log")"
[ -n "$exposure" ] || { cat "$tmp/security.log"; fail "systemd-analyze gave no exposure figure"; }
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' ||
  { grep '✗' "$tmp/security.log" || true; fail "the service unit's exposure is $exposure, above 2.0"; }
echo "service unit exposure: $exposure"
grep -qxF 'Exec=/usr/bin/KelLuventoEditor %U' "$root/usr/share/applications/KelLuventoEditor.desktop" ||
  fail "no desktop entry for /usr/bin/KelLuventoEditor"
for size in 16x16 48x48 256x256; do
  [ -s "$root/usr/share/icons/hicolor/$size/apps/KelLuventoEditor.png" ] || fail "no $size icon for the desktop entry"
done
grep -q '^Depends:.*libc6' "$tmp/control/control" || fail "no library dependencies in the control file"
if grep -rlI /usr/local "$root"; then fail "files above name /usr/local"; fi
lintian --fail-on error "$deb" || fail "lintian reports errors"
echo "PASS: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

# The service as the user kelc: needs root and mount and process namespaces of its own.
namespaces=(--mount --pid --fork --kill-child --mount-proc --propagation private)
why_not=""
if [ "$(id -u)" -ne 0 ]; then
  why_not="not run as root"
elif ! unshare "${namespaces[@]}" true 2>"$tmp/unshare.log"; then
  why_not="no mount and process namespaces here ($(cat "$tmp/unshare.log"))"
else
  for tool in setpriv mosquitto mosquitto_pub mosquitto_sub addgroup adduser; do
    command -v "$tool" >/dev/null || why_not="$why_not $tool is missing;"
  done
fi
if [ -n "$why_not" ]; then
  echo "SKIPPED: the service was not run as the user kelc: $why_not" >&2
  exit 77
fi
mkdir -m 0755 "$tmp/work"
unshare "${namespaces[@]}" bash "$here/ServiceAsKelcTest.sh" "$root" "$tmp/control" "$tmp/work" \
  "$here/ServiceProject.xml.in" || fail "the service as the user kelc"
