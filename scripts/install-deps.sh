#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when any is missing.
set -euo pipefail

packages=(
  cmake g++ pkg-config ninja-build mold
  libgtest-dev libbenchmark-dev
  libxml2-dev libcurl4-openssl-dev libssl-dev zlib1g-dev
  libfmt-dev libcpp-httplib-dev
  qt6-base-dev qt6-webengine-dev libgl-dev libfontconfig-dev
  xdg-utils tcl
  clang libclang-rt-14-dev
  xvfb openbox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
