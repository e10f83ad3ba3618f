#!/usr/bin/env bash
# Installs the Debian packages that the browser build needs, when missing:
# emscripten (its compilers, its C and C++ libraries and its browser
# interfaces). With `test`, also what the browser test needs: Chromium, and
# Python's imaging library for the comparison of pictures.
set -euo pipefail
packages=(emscripten)
[[ ${1:-} == test ]] && packages+=(chromium python3-pil)
exec "$(dirname "$0")/install-deps.sh" "${packages[@]}"
