#!/usr/bin/env bash
# hgrvet-batch against its goals, on the bundled example (a daily file of two
# years, 731 days): the time per row beyond hgrvet's own run at -j 1 (goal at
# most 0.5 ms; hgrvet's own time from the run's journal), -j N against -j 1 up to the cores (goal at least 0.8 N times
# as fast), 100,000 rows checked and listed by --dry-run (goal under 1 s) and
# --status on 100,000 rows (goal under 2 s). Each figure is the best of three
# runs. Usage: batch.sh BIN_DIR [ROWS]. Exits 1 when a goal is missed.
set -euo pipefail
bin=$(realpath "$1")
rows=${2:-2000}
here=$(cd "$(dirname "$0")" && pwd)
work=$bin/bench-batch
rm -rf "$work" && mkdir -p "$work" && cd "$work"
cp "$here/../examples/COEFHGRV.DAT" "$here/../examples/daily.txt" .
missed=0
report() {  # report WHAT VALUE UNIT OK-WHEN-1 GOAL
  local v="ok"
  if [ "$4" != 1 ]; then v="MISSED"; missed=1; fi
  printf '%-44s %8s %-2s %s (goal %s)\n' "$1" "$2" "$3" "$v" "$5"
}
best() {  # best COMMAND...: the least wall time of three runs, in seconds
  local b=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || true
    t1=$(date +%s.%N)
    b=$(awk -v b="$b" -v a="$t0" -v c="$t1" 'BEGIN { t = c - a; print (b == "" || t < b) ? t : b }')
  done
  echo "$b"
}
manifest() {  # manifest ROWS FILE: ROWS rows of the example, outputs in out/
  { echo "station,input,output"; awk -v n="$1" 'BEGIN { for (r = 1; r <= n; r++) printf "%d,daily.txt,out/r%d.txt\n", (r - 1) % 15 + 1, r }'; } > "$2"
}
fresh() {  # fresh: no outputs and no state, for the manifest m.csv
  rm -rf out m.csv.hgrvet-batch && mkdir out
}

# -j 1: the batch's own time per row is its whole run less the time each
# row's hgrvet ran, as its journal has it (from the start to the end seen).
manifest "$rows" m.csv
run_j() { fresh; "$bin/hgrvet-batch" m.csv -j "$1"; }
j1=$(best run_j 1)
fresh
t0=$(date +%s.%N)
"$bin/hgrvet-batch" m.csv -j 1 > /dev/null
t1=$(date +%s.%N)
hgrvet_s=$(awk -F, 'NR > 1 { s += $6 } END { print s }' m.csv.hgrvet-batch/journal-1.csv)
per_row=$(awk -v a="$t0" -v b="$t1" -v h="$hgrvet_s" -v n="$rows" 'BEGIN { printf "%.3f", (b - a - h) / n * 1000 }')
report "-j 1: per row beyond hgrvet's own run" "$per_row" ms "$(awk -v p="$per_row" 'BEGIN { print (p <= 0.5) }')" "<= 0.5 ms"
cores=$(nproc)
for n in 2 4 8; do
  [ "$n" -le "$cores" ] || break
  jn=$(best run_j "$n")
  speed=$(awk -v a="$j1" -v b="$jn" 'BEGIN { printf "%.2f", a / b }')
  report "-j $n against -j 1 ($rows rows)" "$speed" x "$(awk -v s="$speed" -v n="$n" 'BEGIN { print (s >= 0.8 * n) }')" \
    ">= $(awk -v n="$n" 'BEGIN { print 0.8 * n }') x"
done

# 100,000 rows: every row checked (files in use, output folders, cells) and
# listed, and --status over them, none of them run.
manifest 100000 big.csv
rm -rf big.csv.hgrvet-batch
dry=$(best "$bin/hgrvet-batch" big.csv --dry-run)
report "100,000 rows checked, --dry-run" "$dry" s "$(awk -v t="$dry" 'BEGIN { print (t < 1) }')" "< 1 s"
status=$(best "$bin/hgrvet-batch" big.csv --status)
report "--status on 100,000 rows (none run)" "$status" s "$(awk -v t="$status" 'BEGIN { print (t < 2) }')" "< 2 s"
# --status over rows done: each row's record against its files, no output read.
fresh
"$bin/hgrvet-batch" m.csv -j "$cores" > /dev/null
done_status=$(best "$bin/hgrvet-batch" m.csv --status)
per_100k=$(awk -v t="$done_status" -v n="$rows" 'BEGIN { printf "%.2f", t / n * 100000 }')
report "--status, $rows rows done, per 100,000" "$per_100k" s "$(awk -v t="$per_100k" 'BEGIN { print (t < 2) }')" "< 2 s"
exit $missed
