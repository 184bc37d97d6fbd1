#!/usr/bin/env bash
# Places the main program in a device root where an installation puts it, until the installer
# exists: "\Program Files\Talkmesh\Talkmesh.exe" with the skins, language files and sounds beside
# it, and HKLM\Software\Apps\Zarni Talkmesh\InstallDir naming that folder.
#   scripts/install_on_device.sh <build dir> [device root]
# The device root defaults to $TALKMESH_DEVICE, else the user's device.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 <build dir> [device root]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
root=${2:-${TALKMESH_DEVICE:-$HOME/.local/share/talkmesh/device}}
program="$build/bin/Talkmesh"
for needed in "$program" "$build/bin/talkmesh-register-install" "$build/assets/English.lng" \
              "$build/assets/skins/default/default.skin"; do
  if [ ! -e "$needed" ]; then
    echo "$0: $needed is missing; build the targets Talkmesh, talkmesh-register-install and skins" >&2
    exit 1
  fi
done
mkdir -p "$root"
root=$(cd "$root" && pwd)
folder="$root/Program Files/Talkmesh"
mkdir -p "$folder/skins"

# The handheld starts the host program through a launcher written whole, then renamed.
quoted=$(printf "'%s'" "$(printf '%s' "$program" | sed "s/'/'\\\\''/g")")
printf '#!/bin/sh\n# The main program of Talkmesh, as installed.\nexec %s "$@"\n' "$quoted" \
  > "$folder/Talkmesh.exe.new"
chmod 755 "$folder/Talkmesh.exe.new"
mv -f "$folder/Talkmesh.exe.new" "$folder/Talkmesh.exe"

# The skins with their pictures and sounds, and the language files; build stamps stay behind.
for lng in "$build"/assets/*.lng; do
  cp -f "$lng" "$folder/"
done
rm -rf "$folder/skins/default.new"
mkdir -p "$folder/skins/default.new"
find "$build/assets/skins/default" -maxdepth 1 -type f ! -name '*.stamp' \
  -exec cp -f {} "$folder/skins/default.new/" \;
rm -rf "$folder/skins/default"
mv "$folder/skins/default.new" "$folder/skins/default"

TALKMESH_DEVICE="$root" "$build/bin/talkmesh-register-install" '\Program Files\Talkmesh'
echo "Installed Talkmesh in $folder"
