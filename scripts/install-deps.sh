#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run the Luvento editor.
# Only packages that are missing are installed.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-webengine-dev libqt6webenginewidgets6 libgl1-mesa-dev
  libcurl4-openssl-dev libpugixml-dev libzip-dev zlib1g-dev libsodium-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libxml2-utils
  apache2 apache2-utils lighttpd
  xvfb xauth libgl1-mesa-dri unzip fonts-dejavu-core
  clang-14 libclang-rt-14-dev
  libmicrohttpd-dev curl chromium nodejs openssl
  mosquitto mosquitto-clients libmosquitto-dev nats-server
  libnova-dev libhowardhinnant-date-dev tzdata
  dpkg-dev file lintian python3
  systemd util-linux
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  echo "install-deps: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm comes with nodejs from NodeSource; Debian's own nodejs has it as a package of its own.
if ! command -v npm >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm
fi

# puppeteer-core and axe-core for the control page's browser tests, into the tests' own folder at the
# versions of its lock file; it drives Debian's chromium, so it downloads no browser.
browser_tests="$(dirname "$0")/../tests/browser"
if [ ! -d "$browser_tests/node_modules/puppeteer-core" ] || [ ! -d "$browser_tests/node_modules/axe-core" ]; then
  echo "install-deps: installing the browser tests' npm packages"
  (cd "$browser_tests" && npm ci --no-audit --no-fund --loglevel=error)
fi
