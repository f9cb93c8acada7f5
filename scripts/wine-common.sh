# Sourced by the Wine scripts: where Wine lives, how a private prefix is made ready, and the Xvfb of
# a prefix that needs a screen.
# Debian's Wine starts without its preloader, which would keep the addresses Wine must map in every
# process free. The kernel puts the C heap at a random place up to 1 GiB above Wine's loader
# (0x7d000000); where that is the page Wine maps its shared user data at (0x7ffe0000), the process dies
# at its start ("failed to map the shared user data: c0000018"), about once in a few thousand starts.
# So a script that runs Wine runs itself again with address randomization off, which every process
# Wine starts inherits: the heap then always begins right above the loader.
if (( (0x$(</proc/$$/personality) & 0x0040000) == 0 )) && command -v setarch >/dev/null; then
  exec setarch "$(uname -m)" -R "$(readlink -f "$0")" "$@"
fi

WINE64=/usr/lib/wine/wine64
WINE32=/usr/lib/wine/wine
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver
# No Mono/Gecko installers, and no debugger: a crashed test program ends at once and the test sees it,
# instead of hanging in winedbg and keeping its executable locked. No menu builder either: started in the
# background for every shortcut saved, it writes the Linux desktop's menus and, as it looks up the
# prefix's folders, writes the folder paths back over the Shell Folders values a test has set.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d;winemenubuilder.exe=d"

# sentrel_use_arch x86_64|i686: the loader ($WINE) and prefix kind of the build's bitness. i686 runs in
# pure 32-bit prefixes; x86_64 prefixes are WoW64 prefixes wherever Wine's 32-bit loader is installed.
sentrel_use_arch() {
  case "$1" in
    x86_64) WINE=$WINE64; export WINEARCH=win64 ;;
    i686) WINE=$WINE32; export WINEARCH=win32 ;;
    *) echo "unknown architecture: $1" >&2; return 1 ;;
  esac
}
sentrel_use_arch x86_64

# Why this machine cannot run 32-bit Windows programs; prints nothing when it can. Asked of the loader
# itself: without it, or on a kernel without 32-bit support, a 32-bit program must never look as if it ran.
sentrel_no_32bit_reason() {
  if [ ! -x "$WINE32" ]; then
    echo "Wine's 32-bit loader $WINE32 is not installed (scripts/deps.sh installs wine32:i386)"
    return
  fi
  local output
  if ! output=$("$WINE32" --version 2>&1 </dev/null) || [[ "$output" != wine-* ]]; then
    echo "this machine's kernel does not run 32-bit programs (starting $WINE32: ${output##*: };" \
         "a Linux kernel needs IA32 emulation, which the boot option ia32_emulation=off turns off)"
  fi
}

# sentrel_private_display DIR: an Xvfb of the prefix's own, so that tests of different prefixes never
# draw over each other's desktop or screenshots. Xvfb picks a free display number itself (-displayfd),
# so build trees side by side never share or stop each other's; DIR.xvfb records "NUMBER PID" of the
# one this prefix started, which sentrel_stop_prefix ends.
sentrel_private_display() {
  local record=$1.xvfb
  mkdir -p "$(dirname "$1")"
  (
    flock 8
    sentrel_own_xvfb_alive "$record" || sentrel_start_xvfb "$record"
  ) 8>"$1.display-lock" || { echo "wine-common: no Xvfb could be started for $1" >&2; return 1; }
  export DISPLAY=:$(cut -d' ' -f1 "$record")
}

# True when RECORD names an Xvfb that is still running, on its display.
sentrel_own_xvfb_alive() {
  local number pid
  [ -s "$1" ] && read -r number pid <"$1" || return 1
  [ "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -d' ' -f1)" = Xvfb ] || return 1
  DISPLAY=:$number xdpyinfo >/dev/null 2>&1
}

# Starts an Xvfb on a free display, in a session of its own and detached from our output and locks, and
# writes "NUMBER PID" to RECORD.
sentrel_start_xvfb() {
  local record=$1 started number=""
  started=$(mktemp -d)
  for _ in 1 2; do
    setsid -f sh -c 'echo $$ >"$1/pid"; exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/number"' \
      sh "$started" </dev/null >/dev/null 2>&1 8>&- 9>&-
    for _ in $(seq 300); do
      number=$(head -n1 "$started/number" 2>/dev/null)
      [ -n "$number" ] && break
      sleep 0.1
    done
    [ -n "$number" ] && break
  done
  [ -n "$number" ] && echo "$number $(cat "$started/pid")" >"$record"
  rm -rf "$started"
  [ -n "$number" ]
}

# sentrel_stop_xvfb RECORD: ends the Xvfb that RECORD names, if it is still that Xvfb.
sentrel_stop_xvfb() {
  if sentrel_own_xvfb_alive "$1"; then kill "$(cut -d' ' -f2 "$1")" 2>/dev/null || true; fi
  rm -f "$1"
}

# sentrel_make_prefix DIR KIND: a new prefix of the kind and $WINEARCH, with its fonts, nothing running.
sentrel_make_prefix() {
  local dir=$1 kind=$2
  rm -rf "$dir"
  mkdir -p "$dir"
  (
    export WINEPREFIX=$dir WINEDEBUG=-all
    "$WINE" wineboot.exe -i >/dev/null 2>&1 </dev/null 8>&- 9>&- || true
    if [ "$kind" = null ]; then
      "$WINE" reg.exe add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null 8>&- 9>&-
    else
      "$WINE" reg.exe add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 </dev/null 8>&- 9>&-
      "$WINE" reg.exe add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1 </dev/null 8>&- 9>&-
    fi
    mkdir -p "$dir/drive_c/windows/Fonts"
    cp -n /usr/share/wine/fonts/* "$dir/drive_c/windows/Fonts/" 2>/dev/null || true
    "$WINESERVER" -w 8>&- 9>&-
  )
  [ -f "$dir/system.reg" ] || return 1
  touch "$dir/.sentrel-ready"
}

# Files of a prefix that nothing writes in place (Wine's own programs, libraries and tables): copies of
# a prefix share them with their template as hard links, and own everything else.
SENTREL_SHARED_FILES=(-name '*.dll' -o -name '*.exe' -o -name '*.drv' -o -name '*.sys' -o -name '*.ocx'
                      -o -name '*.cpl' -o -name '*.acm' -o -name '*.tlb' -o -name '*.ds' -o -name '*.nls'
                      -o -name '*.msstyles' -o -name '*.com' -o -name '*.ttf')

# sentrel_copy_prefix TEMPLATE DIR
sentrel_copy_prefix() {
  rm -rf "$2"
  mkdir -p "$2"
  cp -al "$1/." "$2/"
  (cd "$1" && find . -type f ! \( "${SENTREL_SHARED_FILES[@]}" \) -print0 |
     xargs -0 -r cp -a --parents --remove-destination -t "$2")
}

# sentrel_ensure_prefix DIR KIND: KIND "null" (no display: windows and messages work, the tray does not)
# or "desktop" (Wine's virtual desktop on $DISPLAY), of the bitness sentrel_use_arch chose. Safe to call
# from many processes at once. Each kind of prefix is made once per folder of prefixes (.template-KIND,
# by whoever needs it first) and copied: making a prefix takes many seconds and, as a WoW64 prefix, over
# a gigabyte. SENTREL_PREFIX_TEMPLATE=0 makes a lone prefix directly.
sentrel_ensure_prefix() {
  local dir=$1 kind=$2
  local template
  template=$(dirname "$dir")/.template-$kind
  mkdir -p "$(dirname "$dir")"
  (
    flock 9
    if [ ! -f "$dir/.sentrel-ready" ] && [ "${SENTREL_PREFIX_TEMPLATE:-1}" = 0 ]; then
      sentrel_make_prefix "$dir" "$kind" || { echo "wine-common: cannot make a $kind prefix in $dir" >&2; exit 1; }
    elif [ ! -f "$dir/.sentrel-ready" ]; then
      (
        flock 8
        [ -f "$template/.sentrel-ready" ] || sentrel_make_prefix "$template" "$kind"
      ) 8>"$template.lock" || { echo "wine-common: cannot make a $kind prefix in $template" >&2; exit 1; }
      sentrel_copy_prefix "$template" "$dir"
    fi
    # One persistent server per prefix for the whole run (it ends by itself when idle). When a new one
    # starts, boot Wine's system processes and the desktop's explorer here, detached from our output:
    # started by a test instead, they would hold the test's output pipe open and CTest would wait for
    # them, and a test would wait for the desktop's start, which a loaded machine can make it miss.
    if WINEPREFIX=$dir "$WINESERVER" -p 300 >/dev/null 2>&1 </dev/null 9>&-; then
      WINEPREFIX=$dir WINEDEBUG=-all "$WINE" cmd.exe /c exit >/dev/null 2>&1 </dev/null 9>&- || true
      WINEPREFIX=$dir WINEDEBUG=-all setsid -f "$WINE" explorer.exe /desktop >/dev/null 2>&1 </dev/null 9>&-
    fi
  ) 9>"$dir.lock"
}

# sentrel_stop_prefix DIR: ends the prefix's Wine processes and the Xvfb it started.
sentrel_stop_prefix() {
  [ -d "$1" ] && WINEPREFIX=$1 "$WINESERVER" -k >/dev/null 2>&1 || true
  sentrel_stop_xvfb "$1.xvfb"
}
