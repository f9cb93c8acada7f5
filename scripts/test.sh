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

# Every prefix, and the Xvfb of each desktop prefix, goes away with the run.
cleanup() {
  for prefix in "$build"/wine/*/; do sentrel_stop_prefix "${prefix%/}"; done
}
trap cleanup EXIT

# Make every test prefix at once: CTest's test discovery would otherwise make them one after another.
for name in $(grep -rhoE 'wine-run;[A-Za-z0-9_-]+' "$build" --include='*_include.cmake' | cut -d';' -f2 | sort -u); do
  "$build/wine-run" "$name" cmd.exe /c exit </dev/null >/dev/null 2>&1 &
done
wait

cd "$build"
# Window tests leave their screenshots in build/x86_64/screenshots, kept with the build as artifacts.
# A test that fails is run once more (Wine under full parallel load has rare hiccups of its own); one that
# fails twice fails the run. CTest's summary stays the last thing printed.
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 --repeat until-pass:2 "$@"
