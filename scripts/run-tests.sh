#!/usr/bin/env bash
# Sets up, builds both presets and runs every test for both builds: the x64
# build under wine64 in a 64-bit prefix, the x86 build under 32-bit Wine in a
# 32-bit prefix, each on its own private Xvfb. Both ctest summaries close the
# output; the exit status is non-zero when either run fails, when a run finds
# no test, when a test program needed Wine to start it again twice, or when
# the x86 suite cannot run at all (ZARN_ALLOW_NO_X86=1 lets that one pass,
# still shouted in the summary).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
. scripts/display.sh
top=$PWD
trap 'zarn_display_down "$top/build/x64"; zarn_display_down "$top/build/x86"' EXIT

# Prints why this kernel cannot execute i386 programs (then 32-bit Wine cannot
# run at all), or fails when it can. The probe is a 96-byte static i386 ELF
# that only exits with status 7: no library, no loader, just the kernel.
i386_unsupported() {
  local probe=$top/build/i386-probe out rc
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\xbb\x07\x00\x00\x00\xcd\x80' >"$probe"
  chmod +x "$probe"
  out=$("$probe" 2>&1); rc=$?
  rm -f "$probe"
  [ $rc -eq 7 ] && return 1
  # Only the kernel's refusal of the format is a reason to skip; anything
  # else lets the x86 run go ahead and fail where it fails.
  case $out in
    *"Exec format error"*)
      echo "the kernel refuses i386 programs (Exec format error: built without IA32 emulation, or booted with ia32_emulation=0), so 32-bit Wine cannot start"
      return 0 ;;
  esac
  return 1
}

# run_ctest x64|x86 [ctest args]: one build's whole suite; its log keeps the summary.
run_ctest() {
  local build=$top/build/$1; shift
  rm -f "$build/ctest.log" "$build/wine-restarts.log" "$build/skips.log"
  zarn_display_up "$build" || return 1
  ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 600 "$@" 2>&1 | tee "$build/ctest.log"
}

status=0
echo "== x64 build: wine64, 64-bit prefix"
run_ctest x64 "$@" || status=1
skipped=""
if why=$(i386_unsupported); then
  skipped="!!! x86 TESTS SKIPPED: $why. The 32-bit product is NOT tested on this machine. !!!"
  if [ "${ZARN_ALLOW_NO_X86:-0}" != 1 ]; then
    skipped="$skipped (failing the run; ZARN_ALLOW_NO_X86=1 allows it)"
    status=1
  fi
else
  echo "== x86 build: 32-bit Wine, 32-bit prefix"
  run_ctest x86 "$@" || status=1
fi

echo "== summary"
for arch in x64 x86; do
  if [ "$arch" = x86 ] && [ -n "$skipped" ]; then echo "$skipped"; continue; fi
  line=$(grep -E 'tests passed|No tests were found' "build/$arch/ctest.log" | tail -1)
  echo "$arch: ${line:-no ctest summary}"
  if [ -s "build/$arch/wine-restarts.log" ]; then
    sed "s/^/$arch: Wine did not start /" "build/$arch/wine-restarts.log"
    twice=$(cut -d: -f1 "build/$arch/wine-restarts.log" | sort | uniq -d)
    if [ -n "$twice" ] || grep -qv 'started again: status 0$' "build/$arch/wine-restarts.log"; then
      echo "$arch: FAILED: a test program needed a second start more than once, or its second start failed too"
      status=1
    fi
  fi
  if [ -s "build/$arch/skips.log" ]; then
    echo "$arch: $(wc -l <"build/$arch/skips.log") test case(s) skipped:"
    sed "s/^/$arch:   /" "build/$arch/skips.log"
  fi
done
exit $status
