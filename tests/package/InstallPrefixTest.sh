#!/usr/bin/env bash
# An install into a fresh prefix writes below that prefix only, its texts name that
# prefix, and the installed companion finds the installed machine hive from its own folder.
# Usage: InstallPrefixTest.sh BUILD_DIR
set -euo pipefail
build="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/opt/luvento"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log"
sed -n 's/^-- \(Installing\|Up-to-date\): //p' "$tmp/install.log" >"$tmp/files"
[ -s "$tmp/files" ] || fail "the install reported no files"
if grep -v "^$prefix/" "$tmp/files"; then fail "written outside $prefix (above)"; fi

hive="$prefix/share/KelC/system.reg"
for line in "\"App\"=\"$prefix/share/KelC\"" "\"Data\"=\"$prefix/var/lib/KelC/Data\"" \
            "\"ReportHTMLPath\"=\"$prefix/share/KelC/Report\""; do
  grep -qxF "$line" "$hive" || fail "$hive lacks $line"
done
[ -f "$prefix/share/KelC/Report/LuventoReport.html" ] || fail "no report page where the hive points"
grep -qxF "Exec=$prefix/bin/KelLuventoEditor %U" "$prefix/share/applications/KelLuventoEditor.desktop" ||
  fail "the desktop entry does not start the installed editor"
grep -qF "ExecStart=$prefix/bin/KelLuventoEditor --headless" "$prefix/lib/systemd/system/KelLuventoEditor@.service" ||
  fail "the service unit does not start the installed editor"
for page in KelLuventoEditor kelluvento luvento-box-sim KelCrashReport; do
  [ -s "$prefix/share/man/man1/$page.1.gz" ] || fail "no manual page $page(1)"
done

# Without KELC_MACHINE_REG the companion reads the hive installed beside it (unless this
# machine has a system-wide one, which comes first).
if [ ! -e /etc/KelC/system.reg ]; then
  mkdir -p "$prefix/var/lib/KelC/Data"
  env -u KELC_MACHINE_REG -u KELC_DATA_DIR KELC_USER_REG="$tmp/user.reg" \
    "$prefix/bin/kelluvento" projects create "Install check" >/dev/null
  ls "$prefix"/var/lib/KelC/Data/Projects/*/project.xml >/dev/null 2>&1 ||
    fail "the companion did not use the data folder of the hive installed beside it"
fi
echo "PASS: $(wc -l <"$tmp/files") files, all below $prefix"
