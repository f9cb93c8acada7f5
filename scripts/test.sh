#!/bin/bash
# Builds both architectures and runs every test under Wine (the 32-bit build is compiled, not run).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
source "$root/scripts/wine-common.sh"

export SENTREL_WERROR=ON
"$root/scripts/build.sh" i686
"$root/scripts/build.sh" x86_64
build=$root/build/x86_64

own_xvfb=""
if ! { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  sentrel_ensure_display
  own_xvfb=$DISPLAY
fi
cleanup() {
  for prefix in "$build"/wine/*/; do sentrel_stop_prefix "${prefix%/}"; done
  [ -n "$own_xvfb" ] && pkill -f "Xvfb $own_xvfb" || true
}
trap cleanup EXIT

cd "$build"
# Window tests leave their screenshots in build/x86_64/screenshots, kept with the build as artifacts.
# CTest's summary stays the last thing printed.
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
