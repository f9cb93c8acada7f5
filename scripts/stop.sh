#!/bin/bash
# Stops what start.sh started: the tray application, the guard service, the prefix's Wine processes
# and the Xvfb that start.sh started for it.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/wine-common.sh"
export WINEPREFIX=$root/build/wine-product WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || exit 0
"$WINE" net.exe stop Sentrel </dev/null >/dev/null 2>&1 || true
sentrel_stop_prefix "$WINEPREFIX"
echo "Stopped."
