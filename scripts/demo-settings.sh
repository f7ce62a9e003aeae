# Sourced by the demo scripts: the demo box simulator's settings file, written on first use
# with a random password for the demo user, readable by this user alone.
demo_dir="${XDG_STATE_HOME:-$HOME/.local/state}/KelC/demo"
demo_settings="$demo_dir/luvento-box-sim.conf"
if [ ! -f "$demo_settings" ]; then
  mkdir -p "$demo_dir"
  (
    umask 077
    password="$(od -An -tx1 -N12 /dev/urandom | tr -d ' \n')"
    printf '# Settings of the demo box simulator\nport = 8088\nbind = 127.0.0.1\nrealm = Luvento demo box\nuser = demo\npassword = %s\nprotected-path = /secure\n' \
      "$password" > "$demo_settings"
  )
fi
# The demo user's password, for the installation that uses Digest.
demo_password() { sed -n 's/^password = //p' "$demo_settings"; }
