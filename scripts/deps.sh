#!/usr/bin/env bash
# Installs, with apt-get, whatever Jabwell needs to build and test that this
# Debian machine does not have yet. A second run installs nothing. With
# --bench it also installs what the benchmarks in bench/ need (scripts/bench
# asks for it); with --fuzz, clang and its libFuzzer run-time for the fuzz
# harnesses (scripts/fuzz asks for it); the build and the tests never need
# those.
set -euo pipefail
. "$(dirname "$0")/apt-install.sh"

packages=(
  g++ cmake ninja-build ccache pkg-config lld
  libgtest-dev libgmock-dev
  libsdl2-dev
  nasm mtools dosfstools sox xvfb xauth imagemagick
  libzstd-dev
)
case "${1:-}" in
  --bench) packages+=(libbenchmark-dev libadplug-dev valgrind) ;;
  --fuzz) packages+=(clang libclang-rt-dev) ;;
esac

apt_install_missing "${packages[@]}"
