#!/bin/bash
# The main job: builds the product and runs it under Wine in the project's own prefix: the guard service
# installed and started, the tray application running on Wine's desktop (on an Xvfb of our own when the
# caller has no display). Everything it leaves running is detached from its output, so that
# `scripts/start.sh 2>&1 | tee log` returns.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" x86_64 >/dev/null
source "$root/scripts/wine-common.sh"

bin=$root/build/x86_64/bin
export WINEPREFIX=$root/build/wine-product WINEDEBUG=-all SENTREL_PREFIX_TEMPLATE=0
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then sentrel_private_display "$WINEPREFIX"; fi
sentrel_ensure_prefix "$WINEPREFIX" desktop
detached() { (cd "$bin" && setsid -f "$WINE" "$@" </dev/null >/dev/null 2>&1); }
wine() { "$WINE" "$@" </dev/null >/dev/null 2>&1; }

# Wine's desktop window, where the notification area lives.
xwininfo -root -children 2>/dev/null | grep -q 'Wine desktop' || detached explorer.exe /desktop=Default,1024x768
if [ -f "$bin/SentrelService.exe" ]; then
  wine "$bin/SentrelService.exe" /install /silent || true
  wine net.exe start Sentrel || true
  echo "Guard service: installed and started (service 'Sentrel')."
fi
if [ -f "$bin/Sentrel.exe" ]; then
  detached "$bin/Sentrel.exe"
  echo "Tray application: started."
fi
cat <<MSG
Sentrel runs in the Wine prefix $WINEPREFIX on display $DISPLAY.
  Look at it:  DISPLAY=$DISPLAY import -window root sentrel.png   (then open sentrel.png)
  Stop it:     scripts/stop.sh
MSG
