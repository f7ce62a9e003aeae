#!/usr/bin/env bash
# Builds the Debian package, extracts it (no install on this machine) and runs each
# extracted program with --version; checks where the package puts the machine hive, its
# writable folders, the service unit and the manual pages; lintian finds no error.
# Usage: DebPackageTest.sh BUILD_DIR VERSION
set -euo pipefail
build="$1"
version="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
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
grep -q 'addgroup --system kelc' "$tmp/control/postinst" || fail "postinst makes no kelc group"
grep -qxF 'ExecStart=/usr/bin/KelLuventoEditor --headless /LuventoEdit {%i}' \
  "$root/lib/systemd/system/KelLuventoEditor@.service" || fail "no service unit in /lib/systemd/system"
[ ! -e "$root/usr/lib/systemd" ] || fail "a second service unit below /usr"
# Every key of the unit is one systemd knows (where systemd is there to ask).
if command -v systemd-analyze >/dev/null; then
  cp "$root/lib/systemd/system/KelLuventoEditor@.service" "$tmp/KelLuventoEditor@check.service"
  if systemd-analyze verify "$tmp/KelLuventoEditor@check.service" 2>&1 | grep -E 'Unknown|Invalid|Failed to parse'; then
    fail "systemd does not take every line of the service unit"
  fi
fi
grep -qxF 'Exec=/usr/bin/KelLuventoEditor %U' "$root/usr/share/applications/KelLuventoEditor.desktop" ||
  fail "no desktop entry for /usr/bin/KelLuventoEditor"
for size in 16x16 48x48 256x256; do
  [ -s "$root/usr/share/icons/hicolor/$size/apps/KelLuventoEditor.png" ] || fail "no $size icon for the desktop entry"
done
grep -q '^Depends:.*libc6' "$tmp/control/control" || fail "no library dependencies in the control file"
if grep -rlI /usr/local "$root"; then fail "files above name /usr/local"; fi
lintian --fail-on error "$deb" || fail "lintian reports errors"
echo "PASS: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
