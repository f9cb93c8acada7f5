# Sourced by the Wine scripts: where Wine lives and how a private prefix is made ready.
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver
# No Mono/Gecko installers, and no debugger: a crashed test program ends at once and the test sees it,
# instead of hanging in winedbg and keeping its executable locked.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

# sentrel_ensure_display [NUMBER]: the caller's display, or our own Xvfb (:97 unless a number is given).
sentrel_ensure_display() {
  if [ -z "${1:-}" ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return; fi
  export DISPLAY=:${1:-${SENTREL_XVFB_DISPLAY:-97}}
  if ! xdpyinfo >/dev/null 2>&1; then
    (setsid Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 8>&- 9>&- &)
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  fi
}

# sentrel_private_display DIR: an Xvfb of the prefix's own, so that tests of different prefixes never
# draw over each other's desktop or screenshots. Its number follows from the prefix's path.
sentrel_private_display() {
  local number=$((100 + $(printf '%s' "$1" | cksum | cut -d' ' -f1) % 800))
  mkdir -p "$(dirname "$1")"
  (
    flock 8
    sentrel_ensure_display "$number"
    pgrep -f "^Xvfb :$number " >"$1.xvfb-pid" || true
  ) 8>"$1.display-lock"
  export DISPLAY=:$number
}

# sentrel_ensure_prefix DIR KIND: KIND "null" (no display: windows and messages work, the tray does not)
# or "desktop" (Wine's virtual desktop on $DISPLAY). Safe to call from many processes at once.
sentrel_ensure_prefix() {
  local dir=$1 kind=$2
  mkdir -p "$dir"
  (
    flock 9
    if [ ! -f "$dir/.sentrel-ready" ]; then
      export WINEPREFIX=$dir WINEDEBUG=-all
      "$WINE64" wineboot.exe -i >/dev/null 2>&1 9>&- || true
      if [ "$kind" = null ]; then
        "$WINE64" reg.exe add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 9>&-
      else
        "$WINE64" reg.exe add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 9>&-
        "$WINE64" reg.exe add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1 9>&-
      fi
      mkdir -p "$dir/drive_c/windows/Fonts"
      cp -n /usr/share/wine/fonts/* "$dir/drive_c/windows/Fonts/" 2>/dev/null || true
      "$WINESERVER" -w 9>&-
      touch "$dir/.sentrel-ready"
    fi
    # One persistent server per prefix for the whole run (it ends by itself when idle). When a new one
    # starts, boot Wine's system processes here, detached from our output: started by a test instead,
    # they would hold the test's output pipe open and CTest would wait for them forever.
    if WINEPREFIX=$dir "$WINESERVER" -p 300 >/dev/null 2>&1 </dev/null 9>&-; then
      WINEPREFIX=$dir WINEDEBUG=-all "$WINE64" cmd.exe /c exit >/dev/null 2>&1 </dev/null 9>&- || true
    fi
  ) 9>"$dir.lock"
}

sentrel_stop_prefix() {
  [ -d "$1" ] && WINEPREFIX=$1 "$WINESERVER" -k >/dev/null 2>&1 || true
  if [ -s "$1.xvfb-pid" ]; then
    kill "$(cat "$1.xvfb-pid")" 2>/dev/null || true
    rm -f "$1.xvfb-pid"
  fi
}
