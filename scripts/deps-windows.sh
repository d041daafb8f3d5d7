#!/usr/bin/env bash
# Installs, with apt-get, what the Windows suite needs beside the usual build
# tools: Debian's mingw-w64 cross compiler (posix threads flavour), wine64 to
# run the test programs, and GoogleTest's sources to build it for Windows.
# Only scripts/test-windows calls this, so playing never installs any of it.
# A second run installs nothing.
set -euo pipefail

packages=(
  cmake ninja-build ccache
  g++-mingw-w64-x86-64-posix
  wine64
  googletest
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "jabwell: installing ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
