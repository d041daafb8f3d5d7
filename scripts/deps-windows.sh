#!/usr/bin/env bash
# usage: scripts/deps-windows.sh
# Installs, with apt-get, what the Windows suite needs beside the usual build
# tools: Debian's mingw-w64 cross compiler (posix threads flavour), LLVM's
# lld to link with it, wine64 to run the test programs, and GoogleTest's
# sources to build it for Windows.
# Only scripts/test-windows and scripts/package-windows call this, so playing
# never installs any of it.
# A second run installs nothing.
set -euo pipefail
. "$(dirname "$0")/usage.sh"
usage_none "$@"
. "$(dirname "$0")/apt-install.sh"

packages=(
  cmake ninja-build ccache
  g++-mingw-w64-x86-64-posix
  lld
  wine64
  googletest
)

apt_install_missing "${packages[@]}"
