#!/usr/bin/env bash
# One command for each set-up: `./build.sh run` builds and starts layrun,
# `./build.sh test` builds and runs every test. Missing build packages
# (make included) are installed first; any other argument is a make target.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
exec make "${@:-run}"
