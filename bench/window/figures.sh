#!/usr/bin/env bash
# The window's figures beside a bare SDL2 window, in one run on one X server
# (Xvfb, no GPU): start to window mapped, resident memory and threads of
# layrun, pixsmith and pixedit; the CPU of the pointer moving at 100 Hz in
# Create > Layout with the mouse; the CPU and wake-ups of the demo sequence
# replayed at Fastest. Figures only, for the README; nothing is asserted.
#
#     bench/window/figures.sh BUILD [ROUNDS] [SECONDS]    (make window-figures)
#
# The programs are started one after the other in each round (ROUNDS, default
# 5) and each figure is given as min / median / max; CPU is percent of one
# core from /proc over SECONDS (default 10). Needs xvfb and xdotool.
set -u
build=$(cd "${1:?usage: figures.sh BUILD [ROUNDS] [SECONDS]}" && pwd)
rounds=${2:-5}
seconds=${3:-10}
for p in xvfb xdotool; do dpkg -s "$p" >/dev/null 2>&1 || { echo "needs $p (apt-get install $p)" >&2; exit 1; }; done
helper=$build/bench/x_helper
bare=$build/bench/bare_window
[[ -x $helper && -x $bare ]] || { echo "build the benchmarks first (make build)" >&2; exit 1; }
Xvfb :89 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xserver=$!
scratch=$(mktemp -d)
trap 'kill $xserver 2>/dev/null; rm -rf "$scratch"' EXIT
sleep 1
export DISPLAY=:89
tck=$(getconf CLK_TCK)
mkdir "$scratch/mouse"   # layrun.ini with the mouse as the pointing device
printf '\x05\x01\x00\x04B:' >"$scratch/mouse/layrun.ini"
head -c 78 /dev/zero >>"$scratch/mouse/layrun.ini"

# min / median / max of the numbers on standard input
spread() { sort -n | awk '{v[NR] = $1} END {if (NR) printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR]}'; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
cpu_over() {   # PID: percent of a core over $seconds, then wake-ups a second
  local k1 v1 t1 k2 v2 t2
  k1=$(ticks "$1"); v1=$(awk '/^voluntary/ {print $2}' "/proc/$1/status"); t1=$EPOCHREALTIME
  sleep "$seconds"
  k2=$(ticks "$1"); v2=$(awk '/^voluntary/ {print $2}' "/proc/$1/status"); t2=$EPOCHREALTIME
  awk -v a="$k1" -v b="$k2" -v t="$tck" -v s="$t1" -v e="$t2" -v w1="$v1" -v w2="$v2" \
    'BEGIN {printf "%.2f %d\n", (b - a) / t / (e - s) * 100, (w2 - w1) / (e - s)}'
}
# Starts PROGRAM ARGS... in a fresh folder holding FILES (a space-separated
# list) and prints "PID MS": its pid and the time to its window being mapped.
start() {   # NAME FILES PROGRAM ARGS...
  local name=$1 files=$2; shift 2
  local dir; dir=$(mktemp -d "$scratch/run.XXXXXX")
  for f in $files; do cp "$f" "$dir/"; done
  rm -f "$scratch/ready"
  "$helper" mapped "$name" "$scratch/ready" >"$scratch/mapped" &
  local waiter=$!
  while [[ ! -e $scratch/ready ]]; do sleep 0.001; done
  local t0; t0=$(date +%s%N)
  (cd "$dir" && exec "$@" >/dev/null 2>&1) &
  local pid=$!
  wait "$waiter"
  echo "$pid $(( ($(cat "$scratch/mapped") - t0) / 1000000 ))"
}
stop() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }
keys() { local w; w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1); xdotool windowfocus --sync "$w" 2>/dev/null
  shift; for k in "$@"; do xdotool key --delay 80 "$k"; done; }
centre() {   # PID: the centre of its window on the screen
  local w; w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1)
  eval "$(xdotool getwindowgeometry --shell "$w")"; echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"; }

declare -A start_ms rss threads
for round in $(seq "$rounds"); do
  for prog in bare_window layrun pixsmith pixedit; do
    if [[ $prog == bare_window ]]; then read -r pid ms < <(start bare_window "" "$bare")
    else read -r pid ms < <(start "$prog" "" "$build/$prog" --no-samples); fi
    sleep 2
    start_ms[$prog]+="$ms "
    rss[$prog]+="$(awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status") "
    threads[$prog]+="$(awk '/^Threads/ {print $2}' "/proc/$pid/status") "
    stop "$pid"
  done
done
for prog in bare_window layrun pixsmith pixedit; do
  printf '%-12s start to window mapped %s ms, resident %s MB, threads %s\n' "$prog" \
    "$(tr ' ' '\n' <<<"${start_ms[$prog]}" | grep . | spread)" "$(tr ' ' '\n' <<<"${rss[$prog]}" | grep . | spread)" \
    "$(tr ' ' '\n' <<<"${threads[$prog]}" | grep . | spread)"
done

declare -A pointer demo wakes
for round in $(seq "$rounds"); do
  read -r pid _ < <(start bare_window "" "$bare")
  read -r cx cy < <(centre "$pid")
  "$helper" move "$cx" "$cy" 150 100 & mover=$!
  sleep 1; read -r c w < <(cpu_over "$pid"); pointer[bare]+="$c "; wakes[bare]+="$w "
  stop "$mover"; stop "$pid"

  read -r pid _ < <(start layrun "$scratch/mouse/layrun.ini" "$build/layrun" --no-samples)
  sleep 0.5; keys "$pid" space Right Right Down Return
  read -r cx cy < <(centre "$pid")
  "$helper" move "$cx" "$cy" 150 100 & mover=$!
  sleep 1; read -r c w < <(cpu_over "$pid"); pointer[layrun]+="$c "; wakes[layrun]+="$w "
  stop "$mover"; stop "$pid"

  read -r pid _ < <(start layrun "$(echo "$build"/samples/DEMO.*)" "$build/layrun" --no-samples)
  sleep 0.5
  # File > Load DEMO, Run > Auto > Load Sequence DEMO, Run Sequence Forever, Fastest, any key
  keys "$pid" space Right Down Down Down Return Return space Right Right Right Down Down Return \
    Down Down Down Down Return Return space Up Up Return 4
  sleep 0.5; xdotool key space; sleep 2
  read -r c w < <(cpu_over "$pid"); demo[cpu]+="$c "; demo[wakes]+="$w "
  stop "$pid"
done
printf 'pointer moving at 100 Hz: bare_window %s%% (%s wake-ups/s), layrun in Create > Layout %s%% (%s wake-ups/s)\n' \
  "$(tr ' ' '\n' <<<"${pointer[bare]}" | grep . | spread)" "$(tr ' ' '\n' <<<"${wakes[bare]}" | grep . | spread)" \
  "$(tr ' ' '\n' <<<"${pointer[layrun]}" | grep . | spread)" "$(tr ' ' '\n' <<<"${wakes[layrun]}" | grep . | spread)"
printf 'demo sequence at Fastest: layrun %s%% (%s wake-ups/s)\n' \
  "$(tr ' ' '\n' <<<"${demo[cpu]}" | grep . | spread)" "$(tr ' ' '\n' <<<"${demo[wakes]}" | grep . | spread)"
