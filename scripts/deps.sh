#!/usr/bin/env bash
# usage: scripts/deps.sh [--tests|--bench|--fuzz]
# Installs, with apt-get, whatever this Debian machine does not have yet of
# what Jabwell needs to build and play (scripts/play asks for it): the
# compiler and build tools, SDL2, libzstd, and mtools, with which synth_game
# writes the synthetic game's floppy images. A second run installs nothing.
# With --tests it also installs what the test suite needs (scripts/test,
# scripts/test-windows and .ci/run ask for it): GoogleTest, the tools the
# tests build and check their fixtures with, Xvfb for the test in a real
# window, and python3 for the scripts that run beside the suite; with
# --bench, those and what the benchmarks in bench/ need (scripts/bench); with
# --fuzz, those and clang with its libFuzzer run-time for the fuzz harnesses
# (scripts/fuzz).
set -euo pipefail
. "$(dirname "$0")/usage.sh"
usage_help "$@"
[ $# -le 1 ] || usage_error "takes one of --tests, --bench and --fuzz, or nothing"
. "$(dirname "$0")/apt-install.sh"

packages=(
  g++ cmake ninja-build ccache pkg-config lld
  libsdl2-dev
  libzstd-dev
  mtools
)
tests=(
  libgtest-dev libgmock-dev
  nasm dosfstools sox xvfb xauth imagemagick
  python3
)
case "${1:-}" in
  "") ;;
  --tests) packages+=("${tests[@]}") ;;
  --bench) packages+=("${tests[@]}" libbenchmark-dev libadplug-dev valgrind) ;;
  --fuzz) packages+=("${tests[@]}" clang libclang-rt-dev) ;;
  *) usage_unknown "$1" ;;
esac

apt_install_missing "${packages[@]}"
