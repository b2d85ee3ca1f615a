#!/usr/bin/env bash
# Run every libFuzzer target of build/fuzz/fuzz/ for SECONDS each (make fuzz).
#
#   scripts/fuzz.sh SECONDS
#
# Each target starts from its seeds in fuzz/corpus/<target>/ and keeps what it
# finds in build/fuzz/corpus/<target>/ for the next run; fuzz/<target>.dict,
# when there is one, gives the mutations the words of its format. Inputs are at most
# FUZZ_MAX_LEN bytes (default 4096) and a target may hold FUZZ_RSS_MB of
# memory (default 1024; a single allocation that large fails too). A target
# that finds an input breaking a property or tripping a sanitizer stops; its
# log (build/fuzz/<target>.log) is shown, the input is kept as
# build/fuzz/crash-<target>-*, and the script fails once every target has run.
# The closing line of each target gives its run count and corpus size.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS}
max_len=${FUZZ_MAX_LEN:-4096}
rss_mb=${FUZZ_RSS_MB:-1024}
failed=()
for f in build/fuzz/fuzz/*_fuzz; do
  name=$(basename "$f")
  corpus=build/fuzz/corpus/$name
  log=build/fuzz/$name.log
  mkdir -p "$corpus"
  seeds=fuzz/corpus/$name
  [ -d "$seeds" ] || seeds=
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  echo "== $name for $seconds s"
  "$f" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb="$rss_mb" -timeout=10 \
    -artifact_prefix="build/fuzz/crash-$name-" -print_final_stats=1 "${dict[@]}" "$corpus" $seeds >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  files=$(find "$corpus" -type f | wc -l)
  bytes=$(find "$corpus" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    echo "== $name FAILED (status $status) after ${runs:-?} runs; the input is in build/fuzz/crash-$name-*"
    failed+=("$name")
  else
    echo "== $name: ${runs:-?} runs, corpus $files files ($bytes bytes), no finding"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== fuzz targets with findings: ${failed[*]}"
  exit 1
fi
