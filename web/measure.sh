#!/usr/bin/env bash
# Measures the page in headless Chromium: how soon the first picture appears
# after the page opens, and the CPU that Chromium (all its processes) uses
# while layrun waits in the menu and while the demo sequence runs. Figures
# only, for the README; nothing is asserted.
#
#     web/measure.sh WEB_BUILD [SECONDS]
#
# Each state is reached by a script of web/tests (measure-*.script) played
# by the page; CPU is read from /proc over SECONDS (default 15) once the
# state has settled, in percent of one core.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web=$(cd "${1:?usage: measure.sh WEB_BUILD [SECONDS]}" && pwd)
seconds=${2:-15}
settle_s=6
scratch=$(mktemp -d "${TMPDIR:-/tmp}/layrun-web-measure.XXXXXX")
server=""
browser=""
cleanup() {
  [[ -n $browser ]] && kill "$browser" 2>/dev/null && wait "$browser" 2>/dev/null
  [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir "$scratch/reports"
/usr/bin/python3 "$here/tests/server.py" "$web" "$scratch/reports" "$scratch/port" &
server=$!
for _ in $(seq 100); do [[ -s $scratch/port ]] && break; sleep 0.1; done
port=$(cat "$scratch/port")
sandbox=()
[[ $(id -u) -eq 0 ]] && sandbox=(--no-sandbox)
tick=$(getconf CLK_TCK)

# The CPU ticks of process $1 and all its descendants.
tree_ticks() {
  local total=0 pid
  for pid in $1 $(pgrep -P "$1" 2>/dev/null); do
    [[ $pid == "$1" ]] || { total=$((total + $(tree_ticks "$pid"))); continue; }
    [[ -r /proc/$pid/stat ]] && total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat")))
  done
  echo "$total"
}

measure() {   # NAME SCRIPT
  rm -f "$scratch/reports/first-picture.txt"
  chromium --headless=new "${sandbox[@]}" --user-data-dir="$scratch/profile-$1" --window-size=1400,1000 \
    --no-first-run --no-default-browser-check \
    "http://127.0.0.1:$port/index.html?script=scripts/$2&report=/report/" >/dev/null 2>&1 &
  browser=$!
  sleep "$settle_s"
  local a t0 b t1
  a=$(tree_ticks "$browser"); t0=$EPOCHREALTIME
  sleep "$seconds"
  b=$(tree_ticks "$browser"); t1=$EPOCHREALTIME
  kill "$browser"; wait "$browser" 2>/dev/null || true; browser=""
  awk -v n="$1" -v a="$a" -v b="$b" -v t="$tick" -v s="$t0" -v e="$t1" \
    'BEGIN { printf "%-24s %.2f%% of a core\n", n, (b - a) / t / (e - s) * 100 }'
  [[ -s $scratch/reports/first-picture.txt ]] &&
    echo "$(printf '%-24s' "$1") first picture after $(cat "$scratch/reports/first-picture.txt") ms"
  return 0
}

measure menu measure-menu.script
measure demo-running measure-demo.script
