#!/usr/bin/env bash
# Installs the Debian packages that the browser build needs, when missing:
# emscripten (its compilers, its C and C++ libraries and its browser
# interfaces). With `test`, also what the browser test needs: Chromium, and
# Python's imaging library for the comparison of pictures.
set -euo pipefail
packages=(emscripten)
[[ ${1:-} == test ]] && packages+=(chromium python3-pil)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
