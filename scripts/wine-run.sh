#!/usr/bin/env bash
# ctest's emulator: runs one Windows program under Wine on the build folder's
# private Xvfb, with the build folder's private WINEPREFIX. The build decides
# which Wine: the x64 build runs under wine64 in a 64-bit prefix (64-bit
# Windows, which runs 32-bit programs as well), the x86 build under 32-bit
# Wine in a 32-bit prefix (32-bit Windows).
#   wine-run.sh BUILD_DIR PROGRAM.exe [ARGS...]
set -u
build=$1; shift
. "$(dirname "$0")/display.sh"
zarn_display_up "$build" || exit 1
arch=$(cat "$build/zarn-arch.txt" 2>/dev/null)   # written by CMake
[ -n "$arch" ] || arch=$(basename "$build")
export WINEPREFIX="$build/wineprefix"
if [ "$arch" = x86 ]; then
  export WINEARCH=win32
  wine=/usr/lib/wine/wine
else
  export WINEARCH=win64
  wine=/usr/lib/wine/wine64
fi
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=${ZARN_LANG:-ja_JP.UTF-8}
if [ ! -x "$wine" ]; then
  echo "wine-run.sh: $wine is missing (run scripts/setup.sh)" >&2; exit 127
fi

# A 64-bit prefix made while 32-bit Wine was missing has an empty syswow64
# and runs no 32-bit program: make it again, now with both halves.
if [ "$arch" != x86 ] && [ -f "$WINEPREFIX/system.reg" ] && [ -x /usr/lib/wine/wine ] &&
   [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/notepad.exe" ]; then
  ( flock 8; if [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/notepad.exe" ]; then
      echo "wine-run.sh: $WINEPREFIX lacks its 32-bit half; making it again" >&2
      /usr/lib/wine/wineserver -k 2>/dev/null; rm -rf "$WINEPREFIX"; fi ) 8>"$build/wineprefix.lock"
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  ( flock 8; [ -f "$WINEPREFIX/system.reg" ] || "$wine" wineboot -i >/dev/null 2>&1
    /usr/lib/wine/wineserver -w ) 8>"$build/wineprefix.lock"
fi
# Without a window manager on Xvfb, Wine waits 2 s for every managed window
# to be withdrawn when hidden; unmanaged windows are hidden at once.
if [ ! -f "$WINEPREFIX/.zarn-unmanaged" ]; then
  ( flock 8; if [ ! -f "$WINEPREFIX/.zarn-unmanaged" ]; then
      "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 &&
      /usr/lib/wine/wineserver -w && touch "$WINEPREFIX/.zarn-unmanaged"; fi ) 8>"$build/wineprefix.lock"
fi
# A test program (this build's bin folder, not bench_*) prints before its
# first test; one that Wine ends with a failure within its first second,
# before it printed a byte, was never started (seen once in a whole run).
# Such a start is tried once more and written down; run-tests.sh lists it at
# the end and fails the run when one program needed it twice. A bench program
# prints only when it ends, so its silent failure is a failure: never re-run.
# Skipped gtest cases are written down as well, so a summary shows them.
case $1 in
  "$build"/bin/bench_*.exe) exec "$wine" "$@" ;;
  "$build"/bin/*.exe) ;;
  *) exec "$wine" "$@" ;;
esac
seen=$(mktemp "$build/wine-run.XXXXXX") || exec "$wine" "$@"
out=$seen.out
mkfifo "$out" || exec "$wine" "$@"
trap 'rm -f "$seen" "$out"' EXIT
name=$(basename "$1")

# The Windows programs of this prefix still running, but Wine's own.
left_running() {
  local p cmd
  for p in /proc/[0-9]*; do
    grep -qzx "WINEPREFIX=$WINEPREFIX" "$p/environ" 2>/dev/null || continue
    cmd=$(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)
    case $cmd in
      [A-Za-z]:\\windows\\system32\\*|[A-Za-z]:\\windows\\syswow64\\*)
        case ${cmd%% *} in
          *\\services.exe|*\\explorer.exe|*\\winedevice.exe|*\\plugplay.exe|*\\svchost.exe|*\\rpcss.exe|*\\conhost.exe) continue ;;
        esac ;;
      [A-Za-z]:\\*) ;;
      *) continue ;;
    esac
    echo "${p#/proc/} $cmd"
  done
}

# Runs the program once, its output to the terminal and to $seen. Wine hands
# the output on to every program the test starts, so one the test left running
# keeps it open and ctest would wait for it until its timeout: 10 s after the
# test ended (Wine's services end in a few), such programs are named, ended,
# and the run fails.
run_once() {
  local teepid status waited=0 stray
  tee "$seen" <"$out" &
  teepid=$!
  "$wine" "$@" >"$out" 2>&1
  status=$?
  while kill -0 "$teepid" 2>/dev/null && [ "$waited" -lt 100 ]; do
    sleep 0.1; waited=$((waited + 1))
  done
  if kill -0 "$teepid" 2>/dev/null; then
    stray=$(left_running)
    if [ -n "$stray" ]; then
      echo "$name: left running after it ended (now ended):" >&2
      echo "$stray" | sed 's/^/  /' >&2
      kill -9 $(echo "$stray" | cut -d' ' -f1) 2>/dev/null
      [ "$status" -ne 0 ] || status=1
    fi
  fi
  wait "$teepid"
  return "$status"
}

start=$(date +%s%N)
run_once "$@"
rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
if [ "$rc" -ne 0 ] && [ ! -s "$seen" ] && [ "$ms" -lt 1000 ]; then
  run_once "$@"
  again=$?
  echo "$name: Wine ended it with status $rc after $ms ms before it printed anything; started again: status $again" |
    tee -a "$build/wine-restarts.log" >&2
  rc=$again
fi
# gtest names a skipped case twice (as it runs, with its time, and in the
# closing list): the first alone counts it once.
grep -a -E '^\[  SKIPPED \] [^ ]+\.[^ ]+ \([0-9]+ ms\)' "$seen" | sed -e 's/\r$//' -e "s/^/$name: /" >>"$build/skips.log"
exit "$rc"
