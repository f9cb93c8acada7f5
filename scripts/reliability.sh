#!/bin/bash
# reliability.sh [LOADS [CALLS [ROUNDS]]]: builds the x86_64 tree and runs the reliability suite under Wine
# in a prefix of its own, then prints its figures as a table:
#   LOADS   times Guardlet.dll is loaded into every process of the prefix and unloaded again (default 10)
#   CALLS   rounds of judged calls made by each of eight threads while another process rewrites and
#           deletes their list value (default 3000)
#   ROUNDS  passes of the bad-argument table through the replaced routines (default 20)
# "--no-build BUILD-DIR" first runs an existing build instead (its CTest test does so with small counts;
# SENTREL_WINE_ARCH=i686 then runs an i686 build in a 32-bit prefix).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --no-build ]; then
  build=$(cd "${2:?usage: reliability.sh [--no-build BUILD-DIR] [LOADS [CALLS [ROUNDS]]]}" && pwd) || exit 1
  shift 2
else
  build=$root/build/x86_64
  "$root/scripts/deps.sh" || exit 1
  "$root/scripts/build.sh" x86_64 "$build" >/dev/null || exit 1
fi
source "$root/scripts/wine-common.sh"
sentrel_use_arch "${SENTREL_WINE_ARCH:-x86_64}" || exit 1

export SENTREL_RELIABILITY_LOADS=${1:-10} SENTREL_RELIABILITY_CALLS=${2:-3000} SENTREL_RELIABILITY_ROUNDS=${3:-20}
prefix=$build/wine/reliability
sentrel_ensure_prefix "$prefix" null
output=$(cd "$build/bin" && WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:-fixme-all,+pid} GTEST_COLOR=no \
         timeout 900 "$WINE" reliability_test.exe 2>&1 </dev/null)
status=$?
sentrel_stop_prefix "$prefix"
[ $status -eq 0 ] || printf '%s\n' "$output"

figure() { printf '%s\n' "$output" | awk -F': ' -v name="FIGURE $1" '$1 == name { sum += $2 } END { print sum + 0 }'; }
echo "Reliability suite: $SENTREL_RELIABILITY_LOADS loads, $SENTREL_RELIABILITY_CALLS calls per thread," \
     "$SENTREL_RELIABILITY_ROUNDS bad-argument rounds ($([ $status -eq 0 ] && echo passed || echo FAILED))"
printf '  %-18s %10s\n' "processes loaded" "$(figure 'processes loaded')" \
                        "crashes" "$(figure crashes)" \
                        "bad inputs tried" "$(figure 'bad inputs tried')" \
                        "records checked" "$(figure 'records checked')"
exit $status
