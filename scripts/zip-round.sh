#!/usr/bin/env bash
# One tray round from a shipped zip: unpacks dist/zarn-ARCH.zip (made again
# by release.sh when it is not of the checked-out commit) into a fresh
# folder, runs the round program there under Wine, and fails when anything
# in that folder or in the prefix's Windows drive was written meanwhile.
#   zip-round.sh BUILD_DIR ROUND_PROGRAM.exe
set -euo pipefail
build=$1 program=$2
top=$(cd "$(dirname "$0")/.." && pwd)
arch=$(cat "$build/zarn-arch.txt" 2>/dev/null || basename "$build")
zip=$top/dist/zarn-$arch.zip
head=$(git -C "$top" rev-parse HEAD)
mkdir -p "$top/dist"
( flock 9
  if [ "$(cat "$top/dist/made-from" 2>/dev/null)" != "$head" ] || [ ! -f "$zip" ]; then
    echo "zip-round: making dist/ for $head"
    bash "$top/scripts/release.sh"
    echo "$head" >"$top/dist/made-from"
  fi ) 9>"$top/dist/.lock"

dir=$(mktemp -d "$build/unpacked.XXXXXX")
trap 'rm -rf "$dir" "$dir.mark"' EXIT
unzip -q "$zip" -d "$dir"
echo "zip-round: $(basename "$zip") unpacked: $(cd "$dir" && find . -type f | sort | tr '\n' ' ')"
state() { (cd "$dir" && find . -printf '%y %P %s %T@\n' | sort && find . -type f -exec md5sum {} + | sort); }
before=$(state)
drive=$build/wineprefix/drive_c
bash -c ". '$top/scripts/display.sh'; zarn_display_up '$build'" >/dev/null   # the prefix exists
touch "$dir.mark"
rc=0
ZARN_UNPACKED="Z:$(tr / '\\' <<<"$dir")" bash "$top/scripts/wine-run.sh" "$build" "$program" || rc=$?
after=$(state)
if [ "$before" != "$after" ]; then
  echo "zip-round: FAILED: the unpacked folder changed:"; diff <(echo "$before") <(echo "$after") || true; rc=1
fi
written=$(find "$drive" -newer "$dir.mark" -type f 2>/dev/null | sed "s|^$drive/||" | head -20)
if [ -n "$written" ]; then
  echo "zip-round: FAILED: written to the Windows drive during the round:"; echo "$written"; rc=1
fi
exit $rc
