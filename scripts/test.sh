#!/bin/bash
# Builds both architectures and runs every test of both under Wine: the x86_64 build in 64-bit (WoW64)
# prefixes, the i686 build in pure 32-bit prefixes with Wine's 32-bit loader. A failed test fails the
# run; nothing is run twice. Ends with the run's time and peak disk use, then one line counting the
# tests of both builds. Arguments go to both CTest runs (e.g. -R NAME).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$(date +%s)
"$root/scripts/deps.sh" || exit 1
source "$root/scripts/wine-common.sh"

export SENTREL_WERROR=ON
"$root/scripts/build.sh" i686 || exit 1
"$root/scripts/build.sh" x86_64 || exit 1

archs=(x86_64)
no_32bit=$(sentrel_no_32bit_reason)
[ -z "$no_32bit" ] && archs+=(i686)

prefixes() { for prefix in "$root/build/$1"/wine/*/; do [ -d "$prefix" ] && echo "${prefix%/}"; done; }
stop_prefixes() { for arch in x86_64 i686; do for p in $(prefixes "$arch"); do sentrel_stop_prefix "$p"; done; done; }

# The peak disk use of the build trees and their prefixes, sampled while the run goes on (one du over
# both, so that prefixes sharing files through hard links count them once).
peak_file=$(mktemp)
echo 0 >"$peak_file"
measure_disk() {
  local used
  used=$(du -s --block-size=1M "$root/build" 2>/dev/null | cut -f1)
  [ "${used:-0}" -gt "$(cat "$peak_file")" ] && echo "$used" >"$peak_file"
}
(while sleep 10; do measure_disk; done) &
sampler=$!

# Every prefix, and the Xvfb of each desktop prefix, goes away with the run.
cleanup() {
  kill "$sampler" 2>/dev/null
  stop_prefixes
  rm -f "$peak_file"
}
trap cleanup EXIT

# New prefixes for every run: a prefix made before Wine's 32-bit loader was installed never becomes a
# WoW64 prefix, and state left by an earlier run must not decide this one. Each kind is made once and
# copied (scripts/wine-common.sh); making every test prefix at once here keeps CTest's test discovery
# from making them one after another.
stop_prefixes
making=()
for arch in "${archs[@]}"; do
  rm -rf "$root/build/$arch/wine"
  build=$root/build/$arch
  for name in $(grep -rhoE 'wine-run;[A-Za-z0-9_-]+' "$build" --include='*_include.cmake' | cut -d';' -f2 | sort -u); do
    "$build/wine-run" "$name" cmd.exe /c exit </dev/null >/dev/null 2>&1 &
    making+=($!)
  done
done
wait "${making[@]}"
measure_disk

# One CTest run per build; window tests leave their screenshots in build/<arch>/screenshots, kept with
# the build as artifacts.
passed=0 failed=0 skipped=0 status=0
for arch in "${archs[@]}"; do
  echo "== $arch tests"
  log=$root/build/$arch/ctest.log
  (cd "$root/build/$arch" && ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@") 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
  if [ -z "$summary" ]; then
    echo "$arch: CTest ran no test"
    status=1
    continue
  fi
  read -r arch_failed arch_total < <(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/' <<<"$summary")
  # CTest counts a skipped test (one that cannot run on this machine, saying why) among the passed.
  arch_skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log")
  passed=$((passed + arch_total - arch_failed - arch_skipped))
  failed=$((failed + arch_failed))
  skipped=$((skipped + arch_skipped))
  echo "$arch: $((arch_total - arch_failed - arch_skipped)) passed, $arch_failed failed, $arch_skipped skipped"
done
measure_disk

echo
[ -n "$no_32bit" ] && echo "i686 tests NOT RUN, none counted: $no_32bit"
elapsed=$(($(date +%s) - started))
printf 'Time: %dm%02ds for the whole run (deps, both builds, prefixes, tests). Disk: %s MB at peak in build/ (both trees and their prefixes).\n' \
  $((elapsed / 60)) $((elapsed % 60)) "$(cat "$peak_file")"
echo "Tests: $passed passed, $failed failed, $skipped skipped"
exit $status
