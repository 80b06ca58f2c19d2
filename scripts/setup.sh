#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the benchmarks and
# the demo need. Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
    build-essential cmake pkg-config clang clang-format libclang-rt-dev ccache
    libgtest-dev libgmock-dev
    libncurses-dev libsdl2-dev libchafa-dev zlib1g-dev
    tmux freedoom chocolate-doom dsda-doom strace python3 nasm dosbox stress-ng
    time man-db
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
