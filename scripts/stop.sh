#!/bin/bash
# Stops what start.sh started: the tray application, the guard service and the prefix's Wine processes.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/wine-common.sh"
export WINEPREFIX=$root/build/wine-product WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || exit 0
"$WINE64" net.exe stop Sentrel </dev/null >/dev/null 2>&1 || true
sentrel_stop_prefix "$WINEPREFIX"
pkill -f "Xvfb :${SENTREL_XVFB_DISPLAY:-97}" 2>/dev/null || true
echo "Stopped."
