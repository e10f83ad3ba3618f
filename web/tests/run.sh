#!/usr/bin/env bash
# The browser test: headless Chromium opens the page with the scripts
# web-draw.script and then, the page loaded again, web-run.script (track laid
# and saved, then the layout loaded from the browser's storage, a train run
# and the layout printed), the visitor's yes given to the page's question
# before a script (play.py); compare.py then checks every dump, the canvas
# and the printed page against what the headless layrun writes for the same
# scripts in one folder. Then page_test.py checks the page's own rules (the
# addresses it takes, the question before a script, uploads, the storage of
# two tabs and of two folders, failed writes, the question before a changed
# layout is left) through Chromium's DevTools protocol, and record_test.py
# the page's Record button against the headless layrun's --record of the
# same script, and use_test.py the page as a keyboard user, a screen reader,
# a phone and an offline visitor use it. The scripts are this folder's: the server serves them as the
# page's scripts/, which the page as built does not have.
#
#     web/tests/run.sh NATIVE_BUILD WEB_BUILD
#
# The page is served on the loopback address by server.py, which also takes
# the page's reports. Works in a scratch folder under $TMPDIR, removed
# afterwards unless LAYRUN_KEEP_SCRATCH=1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
native=$(cd "${1:?usage: run.sh NATIVE_BUILD WEB_BUILD}" && pwd)
web=$(cd "${2:?usage: run.sh NATIVE_BUILD WEB_BUILD}" && pwd)
scripts=(web-draw web-run)
# A run that has not ended by then has hung: it fails (no measure of speed).
limit_s=180

scratch=$(mktemp -d "${TMPDIR:-/tmp}/layrun-web-test.XXXXXX")
server=""
# The test's own status stays the script's: the server ends by the signal
# sent here, which is no failure.
cleanup() {
  local status=$?
  if [[ -n $server ]]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; fi
  if [[ ${LAYRUN_KEEP_SCRATCH:-} == 1 ]]; then echo "scratch kept: $scratch"; else rm -rf "$scratch"; fi
  exit "$status"
}
trap cleanup EXIT

# The headless runs, one after the other in one folder with the samples.
mkdir "$scratch/native"
cp "$native"/pictures/*.pic "$native"/samples/layrun.ttl "$native"/samples/DEMO*.* "$scratch/native/"
expected=()
for s in "${scripts[@]}"; do
  status=0
  (cd "$scratch/native" && exec "$native/layrun" --headless --script "$here/$s.script") 2>"$scratch/native/$s.err" ||
    status=$?
  expected+=("$here/$s.script=$status")
done

# The page, in a browser profile of its own (an empty storage).
mkdir "$scratch/reports"
/usr/bin/python3 "$here/server.py" "$web" "$scratch/reports" "$scratch/port" --scripts "$here" &
server=$!
for _ in $(seq 100); do [[ -s $scratch/port ]] && break; sleep 0.1; done
port=$(cat "$scratch/port")
list=$(printf 'scripts/%s.script,' "${scripts[@]}")
url="http://127.0.0.1:$port/index.html?script=${list%,}&report=/report/"
last="$scratch/reports/end-${scripts[-1]}.script.txt"
/usr/bin/python3 "$here/play.py" "$url" "$scratch/profile" "$scratch/chromium.log" --until "$last" --limit "$limit_s" \
  -- --window-size=1800,1200 --autoplay-policy=no-user-gesture-required ||
  echo "the page did not finish the scripts within ${limit_s} s" >&2

result=0
/usr/bin/python3 "$here/compare.py" "$scratch/native" "$scratch/reports" "${expected[@]}" || result=1
/usr/bin/python3 "$here/page_test.py" "$native" "$web" "$scratch/page" || result=1
/usr/bin/python3 "$here/record_test.py" "$native" "$web" "$scratch/record" || result=1
/usr/bin/python3 "$here/use_test.py" "$native" "$web" "$scratch/use" || result=1
exit "$result"
