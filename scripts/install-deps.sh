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
  libmicrohttpd-dev curl chromium
  mosquitto mosquitto-clients libmosquitto-dev nats-server
  dpkg-dev file lintian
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
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
