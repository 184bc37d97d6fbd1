#!/usr/bin/env bash
# Makes the recognition benchmark's corpus at run time, from the speech synthesiser (espeak-ng)
# and sox: synthetic speakers saying command phrases, and for each speaker a long stream of
# running speech with a magic word said now and then. Nothing it makes is committed. The same
# tools give the same files on every run.
#
# Usage: scripts/make_corpus.sh OUT_DIR
#
# OUT_DIR/corpus.txt                       what was made, printed by the benchmark
# OUT_DIR/<speaker>/commands/<phrase>.train.wav   one training take in a 2.2 s window
# OUT_DIR/<speaker>/commands/<phrase>.<take>.wav  test takes, 2.2 s windows
# OUT_DIR/<speaker>/stream/magic.train.wav        the magic word's training take
# OUT_DIR/<speaker>/stream/running.wav            running speech with the magic word in it
# OUT_DIR/<speaker>/stream/running.labels         "<first sample> <end sample>" per magic word
# All files are 22,050 Hz mono 16-bit PCM.
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 OUT_DIR" >&2
  exit 2
fi
for tool in espeak-ng sox soxi awk; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/deps.sh)" >&2; exit 1; }
done
out=$1
mkdir -p "$out"

readonly RATE=22050
readonly WINDOW_SAMPLES=48510 # 2.2 s
readonly STREAM_SENTENCES=150
readonly MAGIC_EVERY=8 # sentences between two magic words
readonly STREAM_SNR=25
readonly MAGIC_WORD="computer"

# name:voice:pitch:words per minute
speakers=(
  "s1:en-us+m3:45:165"
  "s2:en-gb+f2:62:155"
  "s3:en-gb-scotland+m1:38:172"
  "s4:en-029+f4:55:160"
)

phrases=(
  "call mother" "call the office" "open calendar" "read my messages" "start the timer"
  "play music" "next track" "volume up" "volume down" "take a photo"
  "turn on bluetooth" "check the weather" "set an alarm" "show contacts" "new email"
  "redial" "go home" "battery status" "lock screen" "call voice mail"
  "open notes" "switch the lights off" "what time is it" "navigate to work" "call doctor Miller"
  "send a text" "record a memo" "open the browser" "answer the phone" "cancel"
)

# take:rate factor:pitch offset:lead seconds:sox effects:noise:SNR dB
takes=(
  "train:1.00:0:0.40:::"
  "slow:0.85:0:0.30:::"
  "fast:1.15:5:0.45:::"
  "soft:1.00:-5:0.35:tempo 0.92 gain -12::"
  "pink20:1.05:0:0.40::pinknoise:20"
  "white10:0.95:3:0.38:gain -l 6:whitenoise:10"
  "rushed:1.30:8:0.42:::"
  "pink5:1.00:-3:0.36::pinknoise:5"
)

words=(
  the a of and to in is was it for on that with as by at from this have not are but had his
  they you were her she which be one all there we can an their has more been would when if
  who will what about into them some could "then" these time two may other than first like
  over people only new very after where most through back years way much before because
  good down should well also work world life day state long great little still here year
  house same under never might while last place home small found again water light city
  between school since night every morning river garden window paper letter market table
  quickly slowly yesterday tomorrow summer winter friend family music picture station
  train bridge village mountain island forest weather coffee kitchen doctor office minute
  hour number question answer problem reason story history country member company side
  group money party power field open close think know walk talk write read bring carry
  remember believe understand follow change leave begin travel listen happen return
  bright quiet heavy simple early late green yellow purple silver warm cold short young
)

rms() { # RMS amplitude of a file, 0..1
  sox "$1" -n stat 2>&1 | awk '/^RMS +amplitude/ {print $3}'
}

# Samples of a canonical 44-byte-header 16-bit mono file (what espeak-ng and sox write).
samples() {
  echo $((($(stat -c %s "$1") - 44) / 2))
}

# say TEXT VOICE PITCH WPM FILE
say() {
  espeak-ng -v "$2" -p "$3" -s "$4" -w "$5" "$1"
}

# A 2.2 s noise file of each kind and its RMS, made once.
make_noise() { # kind
  sox -V1 -R -r $RATE -n -D -b 16 -c 1 "$out/.noise/$1.wav" synth "${WINDOW_SAMPLES}s" "$1"
  rms "$out/.noise/$1.wav" >"$out/.noise/$1.rms"
}

# Mixes noise of KIND into IN at SNR dB relative to the RMS of REF, into OUT. NOISE is a noise
# file at least as long as IN.
mix_noise() { # in ref noise-file noise-rms snr out
  local volume
  volume=$(awk -v s="$(rms "$2")" -v n="$4" -v snr="$5" \
    'BEGIN { printf "%.6f", s / n / exp(log(10) * snr / 20) }')
  sox -V1 -R -m -v 1 "$1" -v "$volume" "$3" -D -b 16 "$6" trim 0 "$(samples "$1")s"
}

# One test or training take of one phrase: take|dir|voice|pitch|wpm|phrase|take recipe
job_take() {
  local dir=$1 voice=$2 pitch=$3 wpm=$4 phrase=$5 recipe=$6
  local name factor shift lead effects noise snr
  IFS=: read -r name factor shift lead effects noise snr <<<"$recipe"
  local stem=${phrase// /_}
  local tmp
  tmp=$(mktemp -d "$dir/.take.XXXXXX")
  local wpm_take
  wpm_take=$(awk -v w="$wpm" -v f="$factor" 'BEGIN { printf "%d", w * f + 0.5 }')
  say "$phrase" "$voice" "$((pitch + shift))" "$wpm_take" "$tmp/said.wav"
  # shellcheck disable=SC2086
  sox -V1 -R "$tmp/said.wav" -D "$tmp/spoken.wav" ${effects}
  sox -V1 -R "$tmp/spoken.wav" -D "$tmp/window.wav" pad "$lead" 3 trim 0 "${WINDOW_SAMPLES}s"
  if [[ -n $noise ]]; then
    mix_noise "$tmp/window.wav" "$tmp/spoken.wav" "$out/.noise/$noise.wav" \
      "$(cat "$out/.noise/$noise.rms")" "$snr" "$dir/$stem.$name.wav"
  else
    mv "$tmp/window.wav" "$dir/$stem.$name.wav"
  fi
  rm -rf "$tmp"
}

# One piece of a stream: piece|file|kind|voice|wpm|pitch|text
job_piece() {
  local file=$1 kind=$2 voice=$3 wpm=$4 pitch=$5 text=$6
  case $kind in
    pause) sox -r $RATE -n -b 16 -c 1 "$file" trim 0 "$(awk -v s="$wpm" -v r=$RATE \
             'BEGIN { printf "%d", s * r }')s" ;;
    speech) say "$text" "$voice" "$pitch" "$wpm" "$file" ;;
    magic) say "$MAGIC_WORD" "$voice" "$pitch" "$wpm" "$file" ;;
  esac
}

run_job() {
  local kind rest
  IFS='|' read -r kind rest <<<"$1"
  local -a f
  IFS='|' read -r -a f <<<"$rest"
  case $kind in
    take) job_take "${f[@]}" ;;
    piece) job_piece "${f[@]}" ;;
  esac
}

# The plan of a stream, one piece a line: "pause SECONDS", "speech WPM PITCH TEXT" or
# "magic WPM PITCH".
stream_plan() { # seed wpm pitch
  awk -v seed="$1" -v n="$STREAM_SENTENCES" -v every="$MAGIC_EVERY" -v wpm="$2" \
    -v pitch="$3" -v words="${words[*]}" '
    BEGIN {
      srand(seed)
      count = split(words, w, " ")
      for (s = 1; s <= n; s++) {
        length_ = 4 + int(rand() * 8)
        text = ""
        for (k = 1; k <= length_; k++)
          text = text (k > 1 ? " " : "") w[1 + int(rand() * count)]
        printf "speech %d %d %s\n", wpm * (0.9 + 0.2 * rand()) + 0.5, pitch - 4 + int(rand() * 9), text
        printf "pause %.2f\n", 0.3 + 0.7 * rand()
        if (s % every == 0) {
          printf "pause %.2f\n", 0.3 + 0.5 * rand()
          printf "magic %d %d\n", wpm * (0.88 + 0.24 * rand()) + 0.5, pitch - 6 + int(rand() * 13)
          printf "pause %.2f\n", 0.6 + 0.6 * rand()
        }
      }
    }'
}

export RATE WINDOW_SAMPLES MAGIC_WORD out
export -f rms samples say mix_noise job_take job_piece run_job

mkdir -p "$out/.noise"
make_noise pinknoise
make_noise whitenoise

# Every file is one job; the jobs run on all processors.
jobs_file="$out/.jobs"
: >"$jobs_file"
seed=1
for speaker in "${speakers[@]}"; do
  IFS=: read -r name voice pitch wpm <<<"$speaker"
  mkdir -p "$out/$name/commands" "$out/$name/stream/.pieces"
  for phrase in "${phrases[@]}"; do
    for take in "${takes[@]}"; do
      echo "take|$out/$name/commands|$voice|$pitch|$wpm|$phrase|$take" >>"$jobs_file"
    done
  done
  echo "take|$out/$name/stream|$voice|$pitch|$wpm|$MAGIC_WORD|${takes[0]}" >>"$jobs_file"
  stream_plan "$seed" "$wpm" "$pitch" >"$out/$name/stream/.plan"
  piece=0
  while read -r kind a b text; do
    piece=$((piece + 1))
    printf 'piece|%s/%s/stream/.pieces/%05d.wav|%s|%s|%s|%s|%s\n' "$out" "$name" "$piece" \
      "$kind" "$voice" "$a" "${b:-0}" "$text" >>"$jobs_file"
  done <"$out/$name/stream/.plan"
  seed=$((seed + 1))
done
# shellcheck disable=SC2016 # run_job's argument expands in the child shell
if ! xargs -d '\n' -P "$(nproc)" -n 1 bash -c 'run_job "$1"' _ <"$jobs_file"; then
  echo "$0: making the corpus failed" >&2
  exit 1
fi

for speaker in "${speakers[@]}"; do
  IFS=: read -r name voice pitch wpm <<<"$speaker"
  dir="$out/$name/stream"
  mv "$dir/$MAGIC_WORD.train.wav" "$dir/magic.train.wav"
  position=0
  : >"$dir/running.labels"
  piece=0
  while read -r kind rest; do
    piece=$((piece + 1))
    file=$(printf '%s/.pieces/%05d.wav' "$dir" "$piece")
    length=$(samples "$file")
    if [[ $kind == magic ]]; then
      echo "$position $((position + length))" >>"$dir/running.labels"
    fi
    position=$((position + length))
  done <"$dir/.plan"
  sox -V1 "$dir"/.pieces/*.wav -D "$dir/.clean.wav"
  sox -V1 -R -r $RATE -n -D -b 16 -c 1 "$dir/.noise.wav" synth "${position}s" pinknoise
  mix_noise "$dir/.clean.wav" "$dir/.clean.wav" "$dir/.noise.wav" "$(rms "$dir/.noise.wav")" \
    "$STREAM_SNR" "$dir/running.wav"
  rm -rf "$dir/.pieces" "$dir/.plan" "$dir/.clean.wav" "$dir/.noise.wav"
done
rm -rf "$out/.noise" "$jobs_file"

{
  echo "Generated corpus: $(espeak-ng --version | head -n 1 | sed 's/ *Data at.*//'), $(sox --version | sed 's/.*SoX v/sox /')."
  echo "Speakers (espeak-ng voice+variant, pitch, words per minute):"
  for speaker in "${speakers[@]}"; do
    IFS=: read -r name voice pitch wpm <<<"$speaker"
    echo "  $name: $voice, pitch $pitch, $wpm wpm"
  done
  echo "Commands: ${#phrases[@]} phrases per speaker, 1 training take and $((${#takes[@]} - 1)) test takes each,"
  echo "  every take in a 2.2 s window of 22,050 Hz mono 16-bit audio. Takes (rate factor, pitch offset,"
  echo "  sox effects, noise mixed at a signal-to-noise ratio relative to the spoken part's RMS):"
  for take in "${takes[@]}"; do
    IFS=: read -r name factor shift lead effects noise snr <<<"$take"
    echo "    $name: rate x$factor, pitch offset $shift, lead ${lead} s${effects:+, sox $effects}${noise:+, $noise at $snr dB SNR}"
  done
  echo "Streams: per speaker $STREAM_SENTENCES sentences of 4-11 random common words (rate x0.9-1.1, pitch +-4),"
  echo "  pauses of 0.3-1.0 s, and the magic word \"$MAGIC_WORD\" after every $MAGIC_EVERY sentences"
  echo "  (rate x0.88-1.12, pitch +-6, 0.3-0.8 s before and 0.6-1.2 s after); pink noise over the whole"
  echo "  stream at $STREAM_SNR dB SNR relative to the stream's RMS. The magic word is trained from one"
  echo "  clean take at the speaker's own rate and pitch."
} >"$out/corpus.txt"
