#!/bin/bash
# Builds the x86_64 tree and runs every benchmark program (bin/bench_*.exe, or those named) under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" x86_64 >/dev/null
build=$root/build/x86_64
source "$root/scripts/wine-common.sh"
export WINEPREFIX=$build/wine/bench WINEDEBUG=-all
sentrel_ensure_prefix "$WINEPREFIX" null
trap 'sentrel_stop_prefix "$WINEPREFIX"' EXIT
cd "$build/bin"
shopt -s nullglob
programs=("$@"); ((${#programs[@]})) || programs=(bench_*.exe "$root"/benchmarks/*/bench_*.sh)
for program in "${programs[@]}"; do
  echo "== $program"
  case "$program" in
    *.sh) "$program" "$build" ;;   # side-by-side runs with Linux tools, driven from the Linux side
    *) "$WINE64" "$program" ;;
  esac
done
