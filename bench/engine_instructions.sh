#!/usr/bin/env bash
# Instructions the listening engine and the recogniser execute, counted by callgrind (a loaded
# machine does not change them): per second of a speech stream while listening for one and for ten
# words, and for one 2.2 s utterance scored against 100 trained commands. Run by hand; needs
# valgrind, and a corpus made by scripts/make_corpus.sh.
#
# Usage: bench/engine_instructions.sh BUILD_DIR CORPUS_DIR [SPEAKER]
#   BUILD_DIR: a Release tree holding bin/talkmesh-recognition-bench and bin/voice_bench
set -euo pipefail

if [[ $# -lt 2 || $# -gt 3 ]]; then
  echo "usage: $0 BUILD_DIR CORPUS_DIR [SPEAKER]" >&2
  exit 2
fi
build=$1
corpus=$2
speaker=${3:-s1}
for tool in valgrind soxi awk; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 1; }
done
bench=$build/bin/talkmesh-recognition-bench
voice_bench=$build/bin/voice_bench
stream=$corpus/$speaker/stream/running.wav
magic=$corpus/$speaker/stream/magic.train.wav
for file in "$bench" "$voice_bench" "$stream" "$magic"; do
  [[ -e $file ]] || { echo "$0: $file is missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions collected inside the functions matching $1 while running the rest.
collected() {
  local pattern=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$work/out" --toggle-collect="$pattern" \
    "$@" >"$work/stdout" 2>"$work/stderr"
  awk '/^summary:/ { print $2 }' "$work/out"
}

seconds=$(soxi -D "$stream")
others=()
for take in $(ls "$corpus/$speaker/commands/"*.train.wav | head -n 9); do
  others+=(--also "$take")
done
one=$(collected 'voice::AirEngine::on_data*' "$bench" stream "$magic" "$stream")
ten=$(collected 'voice::AirEngine::on_data*' "$bench" stream "$magic" "$stream" "${others[@]}")
utterance=$(collected 'voice::score_utterance*' "$voice_bench" \
  --benchmark_filter=ScoreUtteranceAgainstHundredTags --benchmark_min_time=0.000001)
iterations=$(awk '/^ScoreUtteranceAgainstHundredTags/ { print $(NF-2) }' "$work/stdout")

awk -v s="$seconds" -v one="$one" -v ten="$ten" -v u="$utterance" -v n="$iterations" \
  -v name="$stream" 'BEGIN {
    printf "Listening engine on %s (%.1f s of audio), instructions per audio second:\n", name, s
    printf "  one template:  %.2f M\n", one / s / 1e6
    printf "  ten templates: %.2f M\n", ten / s / 1e6
    printf "One 2.2 s utterance against 100 commands: %.1f M instructions\n", u / n / 1e6
  }'
