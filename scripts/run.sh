#!/usr/bin/env bash
# Installs what is missing, builds the system and runs what of it exists so far.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
export CC=clang CXX=clang++
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALKMESH_TESTS=OFF -DTALKMESH_BENCH=OFF
cmake --build build/release -j "$(nproc)"
bin=build/release/bin
if [ -x "$bin/Talkmesh.exe" ]; then
  exec "$bin/Talkmesh.exe" "$@"
fi
echo
echo "The main program does not exist yet; running what does."
echo "Device root: ${TALKMESH_DEVICE:-$HOME/.local/share/talkmesh/device}"
desktop=0
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then desktop=1; fi
started=0
if ! "$bin/devicectl" status >/dev/null 2>&1; then
  # On a desktop the device shows its screen in a window; elsewhere it runs headless.
  "$bin/talkmesh-device" --stay >/dev/null 2>&1 &
  device_pid=$!
  started=1
  for _ in $(seq 50); do "$bin/devicectl" status >/dev/null 2>&1 && break; sleep 0.1; done
fi
echo
"$bin/talkmesh-foundation-demo"
echo
echo "The device (talkmesh-device), as devicectl sees it:"
"$bin/devicectl" status || true
echo
"$bin/devicectl" help || true
if [ "$started" = 1 ]; then
  if [ "$desktop" = 1 ]; then
    echo
    echo "The device's screen is open in its own window: the mouse is the stylus, the keyboard"
    echo "its keys (see the README). Close the window, or run devicectl stop, to end."
    wait "$device_pid" || true
  else
    "$bin/devicectl" sync >/dev/null 2>&1 || true
    "$bin/devicectl" screenshot build/release/screen.png && echo "The screen: build/release/screen.png"
    "$bin/devicectl" stop >/dev/null 2>&1 || true
  fi
fi
