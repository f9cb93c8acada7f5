#!/bin/bash
# Builds both architectures and runs every benchmark program (bin/bench_*.exe, or those named) of each
# under Wine: the x86_64 build in a 64-bit prefix, the i686 build in a pure 32-bit prefix.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" || exit 1
source "$root/scripts/wine-common.sh"
archs=(x86_64)
no_32bit=$(sentrel_no_32bit_reason)
[ -z "$no_32bit" ] && archs+=(i686)

# Run in a subshell each: the prefix, the folder and the loader are the architecture's.
bench_arch() {
  local arch=$1 build=$root/build/$1 result=0
  shift
  "$root/scripts/build.sh" "$arch" >/dev/null || return 1
  sentrel_use_arch "$arch"
  export WINEPREFIX=$build/wine/bench WINEDEBUG=-all SENTREL_WINE_ARCH=$arch
  sentrel_ensure_prefix "$WINEPREFIX" null || return 1
  trap 'sentrel_stop_prefix "$WINEPREFIX"' EXIT
  cd "$build/bin" || return 1
  shopt -s nullglob
  local programs=("$@")
  ((${#programs[@]})) || programs=(bench_*.exe "$root"/benchmarks/*/bench_*.sh)
  for program in "${programs[@]}"; do
    echo "== $arch: $(basename "$program")"
    case "$program" in
      *.sh) "$program" "$build" ;;   # side-by-side runs with Linux tools, driven from the Linux side
      *) "$WINE" "$program" ;;
    esac || result=1
  done
  return $result
}
status=0
for arch in "${archs[@]}"; do
  (bench_arch "$arch" "$@") || status=1
done
[ -n "$no_32bit" ] && echo "i686 benchmarks NOT RUN: $no_32bit"
exit $status
