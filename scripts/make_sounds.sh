#!/usr/bin/env bash
# Writes the default skin's sounds into the folder given: start.wav (listening begins),
# right.wav (a command was recognised) and wrong.wav (nothing was recognised). 22,050 Hz, mono,
# 16-bit PCM, as the program plays them. Needs sox.
set -euo pipefail
out=${1:?usage: make_sounds.sh OUTPUT_FOLDER}
mkdir -p "$out"
# Short sine notes with soft edges, joined in order.
note() { sox -q -n -r 22050 -c 1 -b 16 "$1" synth "$2" sine "$3" fade q 0.008 "$2" 0.03 vol "$4"; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
note "$tmp/s1.wav" 0.07 784 0.45
note "$tmp/s2.wav" 0.09 1175 0.45
sox -q "$tmp/s1.wav" "$tmp/s2.wav" "$out/start.wav"
note "$tmp/r1.wav" 0.08 1047 0.4
note "$tmp/r2.wav" 0.08 1319 0.4
note "$tmp/r3.wav" 0.16 1568 0.4
sox -q "$tmp/r1.wav" "$tmp/r2.wav" "$tmp/r3.wav" "$out/right.wav"
note "$tmp/w1.wav" 0.12 392 0.5
note "$tmp/w2.wav" 0.22 294 0.5
sox -q "$tmp/w1.wav" "$tmp/w2.wav" "$out/wrong.wav"
