# Sourced by the scripts that run the Windows programs under wine
# (scripts/test-windows.sh, scripts/check-dist.sh). Finds wine, sets its
# environment (a UTF-8 locale, the prefix build/windows/wineprefix, no debug
# output, no Mono or Gecko installer on the first start, no windows on a
# display) and gives
# start_wine, which starts one persistent wineserver for the calling script
# and stops it when the script exits. Needs `root` (the source tree) set.
# WINE and WINESERVER may name the commands.

find_tool() {
  local c
  for c in "$@"; do
    if [ -x "$c" ]; then echo "$c"; return 0; fi
    if command -v "$c" >/dev/null 2>&1; then command -v "$c"; return 0; fi
  done
  return 1
}

WINE=${WINE:-$(find_tool wine64 /usr/lib/wine/wine64 wine)} || {
  echo "wine is missing: run scripts/ensure-windows-tools.sh" >&2
  exit 1
}
WINESERVER=${WINESERVER:-$(find_tool wineserver /usr/lib/wine/wineserver)} || {
  echo "wineserver is missing: run scripts/ensure-windows-tools.sh" >&2
  exit 1
}
# Wine gives the Windows programs the Unix names in the Unix locale's
# character set: in the C locale a folder such as Jürgen cannot be named at
# all. Every run of the Windows suite is in UTF-8, as on a user's desktop.
export LC_ALL=C.UTF-8
export WINEPREFIX=$root/build/windows/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

stop_wine() { "$WINESERVER" -k >/dev/null 2>&1 || true; }

start_wine() {
  local t0 log=$root/build/windows/wineboot.log
  t0=$(date +%s.%N)
  mkdir -p "$WINEPREFIX"
  # Persistent: the server stays up between the programs, so each one starts
  # in a fraction of a second.
  "$WINESERVER" -p
  trap stop_wine EXIT
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== creating the wine prefix $WINEPREFIX"
    if ! "$WINE" wineboot --init >"$log" 2>&1; then
      echo "wine could not create its prefix; see $log" >&2
      exit 1
    fi
  fi
  # The first program after the server starts brings up wine's own services.
  "$WINE" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
  echo "== wine ready in $(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') s ($("$WINE" --version 2>/dev/null || echo wine))"
}
