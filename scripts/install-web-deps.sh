#!/usr/bin/env bash
# Installs the Debian packages that the browser build needs, when missing:
# emscripten (its compilers, its C and C++ libraries and its browser
# interfaces) and npm. With `test`, also what the browser test needs: Chromium, and
# Python's imaging library for the comparison of pictures.
set -euo pipefail
packages=(emscripten)
# npm installs the page's npm packages (web/package.json); a Node.js that
# brings its own npm needs no other.
command -v npm >/dev/null || packages+=(npm)
[[ ${1:-} == test ]] && packages+=(chromium python3-pil)
exec "$(dirname "$0")/install-deps.sh" "${packages[@]}"
