#!/bin/bash
# bench_digest.sh [BUILD-DIR]: Hashkin.exe under Wine against Linux md5sum on the same 256 MiB file.
# Each side is timed as a whole program run, best of five, alternating; goal: Hashkin at 0.8 of md5sum
# or better. Run by scripts/bench.sh (which passes its build folder, Wine prefix and SENTREL_WINE_ARCH) or on
# its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/x86_64}" && pwd)
source "$root/scripts/wine-common.sh"
sentrel_use_arch "${SENTREL_WINE_ARCH:-x86_64}"
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$build/wine/bench WINEDEBUG=-all
  sentrel_ensure_prefix "$WINEPREFIX" null
  trap 'sentrel_stop_prefix "$WINEPREFIX"' EXIT
fi

mib=256
data=$build/bench-data/digest-${mib}m.bin
if [ ! -f "$data" ] || [ "$(stat -c %s "$data")" -ne $((mib << 20)) ]; then
  mkdir -p "$(dirname "$data")"
  head -c $((mib << 20)) /dev/urandom >"$data"
fi
cat "$data" >/dev/null   # both sides read from the page cache
windows_path="Z:${data//\//\\}"

nanoseconds() {   # runs the command, prints its wall time
  local start
  start=$(date +%s%N)
  "$@" </dev/null >/dev/null
  echo $(($(date +%s%N) - start))
}
run_hashkin() { "$WINE" "$build/bin/Hashkin.exe" "$@"; }

expected=$(md5sum "$data" | cut -c1-32)
got=$(run_hashkin "$windows_path" </dev/null | tr -d '\r')
[ "$got" = "$expected" ] || { echo "Hashkin printed '$got', md5sum '$expected'" >&2; exit 1; }

min() { echo $(($1 < $2 ? $1 : $2)); }
best_md5sum=$((1 << 62)) best_hashkin=$((1 << 62)) best_start=$((1 << 62))
for _ in 1 2 3 4 5; do
  best_md5sum=$(min "$best_md5sum" "$(nanoseconds md5sum "$data")")
  best_hashkin=$(min "$best_hashkin" "$(nanoseconds run_hashkin "$windows_path")")
  best_start=$(min "$best_start" "$(nanoseconds run_hashkin)")
done

awk -v mib=$mib -v md5sum=$best_md5sum -v hashkin=$best_hashkin -v start=$best_start 'BEGIN {
  printf "%-34s %8s %10s\n", "run (" mib " MiB file, best of 5)", "seconds", "MiB/s"
  printf "%-34s %8.3f %10.0f\n", "md5sum (Linux)", md5sum / 1e9, mib / (md5sum / 1e9)
  printf "%-34s %8.3f %10.0f\n", "Hashkin.exe (Wine, whole run)", hashkin / 1e9, mib / (hashkin / 1e9)
  printf "%-34s %8.3f\n", "Hashkin.exe start, no file", start / 1e9
  printf "Hashkin throughput / md5sum throughput: %.2f (goal 0.80)\n", md5sum / hashkin
}'
