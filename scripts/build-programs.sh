#!/usr/bin/env bash
# Build the programs of one preset, and nothing else (no tests, no
# benchmarks), quietly: configure and build output go to
# build/<preset>/build-programs.log, shown only when something fails.
#
#   scripts/build-programs.sh [PRESET]     (default: release)
#
# Environment: JOBS (parallel jobs, default: the processor count), WERROR (ON
# makes warnings errors, as CI does; default OFF).
set -uo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
build=build/$preset
log=$build/build-programs.log
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
start=$(date +%s.%N)

if [ "$preset" = windows ] && ! command -v x86_64-w64-mingw32-g++-posix >/dev/null &&
  ! command -v x86_64-w64-mingw32-g++ >/dev/null; then
  echo "The Windows build needs the MinGW-w64 cross compiler: run scripts/ensure-windows-tools.sh" >&2
  exit 1
fi

mkdir -p "$build"
fail() {
  echo "$1; the end of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
}
echo "== building the programs of preset $preset in $build/ (log: $log)"
cmake --preset "$preset" -DHGRVET_WERROR="${WERROR:-OFF}" >"$log" 2>&1 || fail "configuring preset $preset failed"
cmake --build "$build" --target programs -j "$jobs" >>"$log" 2>&1 || fail "building the programs failed"
# The names of the programs, as the build lists them in its cache.
names=$(sed -n 's/^HGRVET_PROGRAM_NAMES:INTERNAL=//p' "$build/CMakeCache.txt" | tr ';' ' ')
echo "   built ${names:-the programs} in $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
