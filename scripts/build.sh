#!/bin/bash
# build.sh ARCH [BUILD-DIR]: configures and builds one architecture (x86_64 or i686) with Ninja. SENTREL_WERROR
# ON or OFF sets the tree's warning level; unset, the tree keeps the one it has (a new tree: OFF).
set -euo pipefail
arch=${1:?usage: build.sh x86_64|i686 [build-dir]}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/$arch}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release ${SENTREL_FOLDERS:+"-DSENTREL_FOLDERS=$SENTREL_FOLDERS"} \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$arch.cmake" \
      ${SENTREL_WERROR:+"-DSENTREL_WERROR=$SENTREL_WERROR"} >/dev/null
cmake --build "$build" --parallel "$(nproc)"
