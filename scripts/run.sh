#!/usr/bin/env bash
# Installs what is missing, builds the system, installs Talkmesh's package on the device through
# the device's installer and starts it from the Start menu with the handheld's shell around it.
# Run again on the same root, it upgrades the installation and keeps what the user trained and set.
# Extra arguments go to the device (e.g. --audio sdl).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
export CC=clang CXX=clang++
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALKMESH_TESTS=OFF -DTALKMESH_BENCH=OFF
cmake --build build/release -j "$(nproc)"
bin=build/release/bin
root=${TALKMESH_DEVICE:-$HOME/.local/share/talkmesh/device}
export TALKMESH_DEVICE="$root"
echo "Device root: $root"

desktop=0
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then desktop=1; fi
started=0
if ! "$bin/devicectl" status >/dev/null 2>&1; then
  # On a desktop the device shows its screen in a window; elsewhere it runs headless. What it
  # has to say at once (no sound device for --audio sdl, say) reaches the terminal.
  "$bin/talkmesh-device" --stay --shell on "$@" >/dev/null &
  device_pid=$!
  started=1
  for _ in $(seq 100); do "$bin/devicectl" status >/dev/null 2>&1 && break; sleep 0.1; done
fi
# The package goes where a user would put it; the installer takes it as a tap on it would, without
# asking where (the device's memory), and Talkmesh starts from its Start-menu shortcut.
mkdir -p "$root/My Documents"
cp -f build/release/packages/ZarniTalkmesh_pocket.CAB "$root/My Documents/"
package='"\My Documents\ZarniTalkmesh_pocket.CAB" /noui'
log="$root/.talkmesh/device.log"
# The installer says why it refuses in the device's log (a running Talkmesh holds its files, say):
# only what it writes from now on is its answer.
log_start=$(($(stat -c %s "$log" 2>/dev/null || echo 0) + 1))
refusal() { tail -c "+$log_start" "$log" 2>/dev/null | grep 'cannot be installed' | tail -n 1; }
record="$root/Windows/AppMgr/Zarni Talkmesh.txt"
installed() { [ "$record" -nt "$root/My Documents/ZarniTalkmesh_pocket.CAB" ]; }
if "$bin/devicectl" run '\Windows\wceload.exe' "$package" >/dev/null 2>&1; then
  # Until the installer has answered: installed, or refused in the log.
  for _ in $(seq 600); do
    installed && break
    [ -n "$(refusal)" ] && break
    sleep 0.1
  done
else
  # A device running without its shell cannot open it: the installer runs by itself and says
  # why it refuses on the terminal.
  "$bin/talkmesh-wceload" "$package" || true
fi
if ! installed; then
  echo "Talkmesh could not be installed:" >&2
  refusal >&2 || true
  if [ "$started" = 1 ]; then "$bin/devicectl" stop >/dev/null 2>&1 || true; fi
  exit 1
fi
echo "Installed Talkmesh in $root/Program Files/Zarni/Talkmesh"
# A Pocket PC's Today screen, in front until Talkmesh opens, shows the item the installation
# registered.
if "$bin/devicectl" status 2>/dev/null | grep -q '^platform: PocketPC'; then
  for _ in $(seq 100); do
    "$bin/devicectl" today 2>/dev/null | grep -q '^Talkmesh height=[1-9]' && break
    sleep 0.1
  done
  if "$bin/devicectl" today 2>/dev/null | grep -q '^Talkmesh height=[1-9]'; then
    echo "The Today screen shows Talkmesh's item."
  else
    echo "The Today screen does not show Talkmesh's item." >&2
  fi
fi
shortcut='\Windows\Start Menu\Programs\Talkmesh.lnk'
if ! "$bin/devicectl" run "$shortcut" >/dev/null 2>&1; then
  LD_LIBRARY_PATH="$PWD/$bin" "$root/Program Files/Zarni/Talkmesh/Talkmesh.exe" &
fi
"$bin/devicectl" status || true
if [ "$started" = 1 ]; then
  if [ "$desktop" = 1 ]; then
    echo
    echo "Talkmesh runs on the device, whose screen is open in its own window: the mouse is the"
    echo "stylus, the keyboard its keys (see the README). Close the window, or run"
    echo "build/release/bin/devicectl stop, to end."
    wait "$device_pid" || true
  else
    # Headless: let the main form come up, keep a picture of the screen, and stop.
    for _ in $(seq 100); do
      "$bin/devicectl" windows 2>/dev/null | grep -q Talkmesh && break
      sleep 0.1
    done
    "$bin/devicectl" sync >/dev/null 2>&1 || true
    "$bin/devicectl" screenshot build/release/screen.png && echo "The screen: build/release/screen.png"
    for pid in $("$bin/devicectl" started 2>/dev/null | awk -F'\t' '$2 ~ /Talkmesh\.exe$/ {print $1}'); do
      kill "$pid" 2>/dev/null || true
    done
    "$bin/devicectl" stop >/dev/null 2>&1 || true
  fi
fi
