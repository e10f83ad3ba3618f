#!/usr/bin/env bash
# Measures the page in headless Chromium: how soon the first picture appears
# after the page opens, and the CPU that Chromium (all its processes) uses
# while layrun waits in the menu and while the demo sequence runs. Figures
# only, for the README; nothing is asserted.
#
#     web/measure.sh WEB_BUILD [SECONDS]
#
# Each state is reached by a script of web/tests (measure-*.script, served
# as the page's scripts/ by the test's server; tests/play.py answers the
# page's question before it) played by the page; CPU is read from /proc over
# SECONDS (default 15) once the state has settled, in percent of one core: of the page's own processes
# (the renderers) and of the whole browser, beside the same for an empty
# page and for a page that only changes a few pixels of a canvas as large as
# layrun's (desynchronized, as layrun's) 21 times a second, as often as the
# demo's trains move: what the browser itself takes for those frames. The
# demo is measured only once two pictures of it a second apart (the dumps
# running-1.pix and running-2.pix) show that its trains move; otherwise the
# script says so and ends with status 1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web=$(cd "${1:?usage: measure.sh WEB_BUILD [SECONDS]}" && pwd)
seconds=${2:-15}
settle_s=6
scratch=$(mktemp -d "${TMPDIR:-/tmp}/layrun-web-measure.XXXXXX")
server=""
frames_server=""
browser=""
cleanup() {
  local status=$?
  if [[ -n $browser ]]; then kill "$browser" 2>/dev/null; wait "$browser" 2>/dev/null || true; fi
  if [[ -n $server ]]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; fi
  if [[ -n $frames_server ]]; then kill "$frames_server" 2>/dev/null; wait "$frames_server" 2>/dev/null || true; fi
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT

mkdir "$scratch/reports" "$scratch/frames"
cat >"$scratch/frames/frames.html" <<'PAGE'
<!doctype html><html><body style="margin:0; background:#202020">
<canvas id="c" style="display:block"></canvas>
<script>
  // The canvas of layrun's page in this window: 4:3 beside a panel of 15em.
  var c = document.getElementById('c');
  var w = innerWidth - 15 * 14, h = innerHeight;
  c.width = Math.min(w, Math.floor(h * 4 / 3));
  c.height = Math.floor(c.width * 3 / 4);
  var g = c.getContext('2d', { alpha: false, desynchronized: true });
  var n = 0;
  setInterval(function() {
    g.fillStyle = ++n % 2 ? '#f55' : '#5ff';
    g.fillRect(100, 100, 30, 30);
  }, 1000 / 21);
</script></body></html>
PAGE
/usr/bin/python3 "$here/tests/server.py" "$web" "$scratch/reports" "$scratch/port" --scripts "$here/tests" &
server=$!
/usr/bin/python3 "$here/tests/server.py" "$scratch/frames" "$scratch/reports" "$scratch/frames-port" &
frames_server=$!
for _ in $(seq 100); do [[ -s $scratch/port && -s $scratch/frames-port ]] && break; sleep 0.1; done
port=$(cat "$scratch/port")
frames_port=$(cat "$scratch/frames-port")
tick=$(getconf CLK_TCK)

# The CPU ticks of process $1 and all its descendants, and of those among
# them that render pages (Chromium's --type=renderer): "ALL RENDERERS".
tree_ticks() {
  local all=0 pages=0 pid t
  for pid in $1 $(pgrep -P "$1" 2>/dev/null); do
    if [[ $pid != "$1" ]]; then
      read -r a b < <(tree_ticks "$pid")
      all=$((all + a)); pages=$((pages + b))
      continue
    fi
    [[ -r /proc/$pid/stat ]] || continue
    t=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)
    all=$((all + t))
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- '--type=renderer' && pages=$((pages + t))
  done
  echo "$all $pages"
}

# True when the page reported the two pictures of the running demo and
# they differ.
demo_moves() {
  local a="$scratch/reports/running-1.pix" b="$scratch/reports/running-2.pix"
  [[ -s $a && -s $b ]] && ! cmp -s "$a" "$b"
}

# Opens URL in a browser of its own and prints, after the state settled,
# the CPU over SECONDS of the page's processes and of the whole browser.
# With a CHECK, a command that must succeed within 20 s after the state
# settled, or nothing is measured and the measurement fails.
measure() {   # NAME URL [CHECK]
  rm -f "$scratch/reports/first-picture.txt"
  # play.py answers the page's question before a script; its own share of
  # the CPU (it waits on the DevTools pipe) is counted with the browser's.
  /usr/bin/python3 "$here/tests/play.py" "$2" "$scratch/profile-$1" /dev/null -- --window-size=1400,1000 &
  browser=$!
  sleep "$settle_s"
  if [[ -n ${3:-} ]]; then
    for _ in $(seq 100); do $3 && break; sleep 0.2; done
  fi
  if [[ -n ${3:-} ]] && ! $3; then
    kill "$browser"; wait "$browser" 2>/dev/null || true; browser=""
    echo "$1: not measured: the page's pictures do not show it (see web/tests/measure-*.script)" >&2
    return 1
  fi
  local a0 p0 a1 p1 t0 t1
  read -r a0 p0 < <(tree_ticks "$browser"); t0=$EPOCHREALTIME
  sleep "$seconds"
  read -r a1 p1 < <(tree_ticks "$browser"); t1=$EPOCHREALTIME
  kill "$browser"; wait "$browser" 2>/dev/null || true; browser=""
  awk -v n="$1" -v a0="$a0" -v a1="$a1" -v p0="$p0" -v p1="$p1" -v t="$tick" -v s="$t0" -v e="$t1" \
    'BEGIN { d = t * (e - s) / 100;
             printf "%-24s the page %.2f%% of a core, the whole browser %.2f%%\n", n, (p1 - p0) / d, (a1 - a0) / d }'
  [[ -s $scratch/reports/first-picture.txt ]] &&
    echo "$(printf '%-24s' "$1") first picture after $(cat "$scratch/reports/first-picture.txt") ms"
  return 0
}

page="http://127.0.0.1:$port/index.html"
# What headless Chromium takes with an empty page, for comparison.
measure blank-page "about:blank"
measure canvas-21-frames "http://127.0.0.1:$frames_port/frames.html"
measure menu "$page?script=scripts/measure-menu.script&report=/report/"
measure demo-running "$page?script=scripts/measure-demo.script&report=/report/" demo_moves
