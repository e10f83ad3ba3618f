#!/usr/bin/env bash
# What recording the screen costs the window: two layrun windows side by side
# on one X server (Xvfb, no GPU) replay the demo sequence by Run Sequence
# Forever at Fast, one of them with --record; the CPU of each over SECONDS
# (default 600, ten minutes) from /proc, their difference, and the size of
# the GIF and its frames per minute. Figures only, for the README; nothing
# is asserted.
#
#     bench/window/recording.sh BUILD [SECONDS] [DISPLAY]    (make window-recording)
#
# DISPLAY is the X display number to start Xvfb on (default 88). Needs xvfb
# and xdotool.
set -u
build=$(cd "${1:?usage: recording.sh BUILD [SECONDS] [DISPLAY]}" && pwd)
seconds=${2:-600}
display=${3:-88}
for p in xvfb xdotool; do dpkg -s "$p" >/dev/null 2>&1 || { echo "needs $p (apt-get install $p)" >&2; exit 1; }; done
Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xserver=$!
scratch=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; kill $xserver 2>/dev/null; rm -rf "$scratch"' EXIT
sleep 1
export DISPLAY=":$display" SDL_AUDIODRIVER=dummy
tck=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Starts layrun ARGS... in the folder NAME with the demo files; its pid.
start() {
  local name=$1; shift
  mkdir "$scratch/$name"
  cp "$build"/samples/DEMO.* "$scratch/$name/"
  (cd "$scratch/$name" && exec "$build/layrun" --no-samples --scale 2 "$@" >/dev/null 2>"$scratch/$name.err") &
  echo $!
}
keys() {   # PID KEYS...: to its window
  local w; w=$(xdotool search --sync --onlyvisible --pid "$1" 2>/dev/null | head -n1); shift
  xdotool windowfocus --sync "$w" 2>/dev/null
  for k in "$@"; do xdotool key --delay 100 "$k"; done
}
for name in plain recorded; do
  if [[ $name == recorded ]]; then pid=$(start "$name" --record demo.gif); else pid=$(start "$name"); fi
  pids+=("$pid")
  sleep 1
  # File > Load DEMO, Run > Auto > Load Sequence DEMO, Run Sequence Forever, Fast, any key
  keys "$pid" space Right Down Down Down Return Return space Right Right Right Down Down Return \
    Down Down Down Down Return Return space Up Up Return 3
  sleep 0.5
  keys "$pid" space
done
sleep 2
declare -A k1 k2
for i in 0 1; do k1[$i]=$(ticks "${pids[$i]}"); done
t1=$EPOCHREALTIME
sleep "$seconds"
for i in 0 1; do k2[$i]=$(ticks "${pids[$i]}"); done
t2=$EPOCHREALTIME
cpu() { awk -v a="$1" -v b="$2" -v t="$tck" -v s="$t1" -v e="$t2" 'BEGIN {printf "%.2f", (b - a) / t / (e - s) * 100}'; }
plain=$(cpu "${k1[0]}" "${k2[0]}")
recorded=$(cpu "${k1[1]}" "${k2[1]}")
# The end of the program completes the recording (as closing the window would).
for p in "${pids[@]}"; do
  kill -TERM "$p"
  while kill -0 "$p" 2>/dev/null; do sleep 0.1; done   # not this shell's child: no wait
done
pids=()
gif=$scratch/recorded/demo.gif
bytes=$(stat -c %s "$gif" 2>/dev/null || echo 0)
frames=$(/usr/bin/python3 -c "from PIL import Image; print(Image.open('$gif').n_frames)" 2>/dev/null || echo '?')
length=$(grep -o 'recorded demo.gif ([0-9.]* s)' "$scratch/recorded.err" | grep -o '[0-9.]* s' | tr -d ' s')
printf 'the demo at Fast over %s s: layrun %s%%, recording %s%%, difference %s%% of a core\n' "$seconds" "$plain" \
  "$recorded" "$(awk -v a="$plain" -v b="$recorded" 'BEGIN {printf "%.2f", b - a}')"
printf 'the recording: %s s, %s bytes (%s kB a minute), %s frames\n' "${length:-?}" "$bytes" \
  "$(awk -v b="$bytes" -v s="${length:-0}" 'BEGIN {if (s > 0) printf "%.0f", b / 1000 / s * 60; else print "?"}')" "$frames"
