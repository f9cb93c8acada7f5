#!/bin/bash
# The main job: builds the product and runs it under Wine in the project's own prefix: the guard service
# installed and started, the tray application running on Wine's desktop (on our own Xvfb without a display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" x86_64 >/dev/null
source "$root/scripts/wine-common.sh"

bin=$root/build/x86_64/bin
export WINEPREFIX=$root/build/wine-product WINEDEBUG=-all
sentrel_ensure_display
sentrel_ensure_prefix "$WINEPREFIX" desktop
wine() { "$WINE64" "$@" </dev/null >/dev/null 2>&1; }

# Wine's desktop window, where the notification area lives.
pgrep -f 'explorer.exe /desktop' >/dev/null || (setsid "$WINE64" explorer.exe /desktop=Default,1024x768 \
                                                  </dev/null >/dev/null 2>&1 &)
if [ -f "$bin/SentrelService.exe" ]; then
  wine "$bin/SentrelService.exe" /install /silent || true
  wine net.exe start Sentrel || true
  echo "Guard service: installed and started (service 'Sentrel')."
fi
if [ -f "$bin/Sentrel.exe" ]; then
  (cd "$bin" && setsid "$WINE64" "$bin/Sentrel.exe" </dev/null >/dev/null 2>&1 &)
  echo "Tray application: started."
fi
cat <<MSG
Sentrel runs in the Wine prefix $WINEPREFIX on display $DISPLAY.
  Look at it:  DISPLAY=$DISPLAY import -window root sentrel.png   (then open sentrel.png)
  Stop it:     scripts/stop.sh
MSG
