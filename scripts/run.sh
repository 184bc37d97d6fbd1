#!/usr/bin/env bash
# Installs what is missing, builds the system and runs what of it exists so far.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
export CC=clang CXX=clang++
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALKMESH_TESTS=OFF
cmake --build build/release -j "$(nproc)"
if [ -x build/release/bin/Talkmesh.exe ]; then
  exec build/release/bin/Talkmesh.exe "$@"
fi
echo "The main program does not exist yet. Built so far:"
ls build/release/bin
echo "Running the foundation demonstration in a device root at ${TALKMESH_DEVICE:-~/.local/share/talkmesh/device}:"
exec build/release/bin/talkmesh-foundation-demo "$@"
