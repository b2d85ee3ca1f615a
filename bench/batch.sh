#!/usr/bin/env bash
# hgrvet-batch against its goals, on the bundled example (a daily file of two
# years, 731 days): the time per row beyond hgrvet's own run at -j 1 (goal at
# most 0.5 ms), -j N against -j 1 up to the cores (goal at least 0.8 N times
# as fast), 100,000 rows checked and listed by --dry-run (goal under 1 s) and
# --status on 100,000 rows (goal under 2 s). Each figure is the best of three
# runs.
#
# hgrvet's own run of a row is timed from just before it is started to just
# after it is collected (python's posix_spawn and waitpid, one row at a
# time), summed over the rows. The ceiling beside each -j N figure: N such
# loops side by side, each running its share of the rows (nothing shared but
# the machine), against one loop of all the rows; and xargs -P N running
# hgrvet on the same rows (through sh's exec, which gives each run its
# answers on standard input). What N loops of hgrvet alone cannot reach on
# this machine the batch is not expected to either: a goal the ceiling misses
# is said so beside it, and still counts as missed.
# Usage: batch.sh BIN_DIR [ROWS]. Exits 1 when a goal is missed.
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

# The ceiling: xargs -P N running hgrvet itself on the rows, each with its
# answers in a file of its own (station, input, output), in one folder.
mkdir -p xargs/a
cp COEFHGRV.DAT daily.txt xargs/
awk -v n="$rows" 'BEGIN { for (r = 1; r <= n; r++) printf "%d\ndaily.txt\nr%d.txt\n", (r - 1) % 15 + 1, r > ("xargs/a/" r) }'
run_xargs() {  # run_xargs N PROGRAM: every row's run of PROGRAM, N at a time
  (cd xargs && rm -f r*.txt && seq 1 "$rows" | xargs -P "$1" -I{} sh -c 'exec "$0" < a/$1 > /dev/null 2>&1' "$2" {})
}
# hgrvet's own runs of rows FIRST to FIRST+COUNT-1, one at a time: the sum
# of each run's time from its start to its end, in seconds.
own_runs() {  # own_runs FIRST COUNT
  python3 - "$bin/hgrvet" "$1" "$2" <<'EOP'
import os, sys, time
program, first, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
null = os.open(os.devnull, os.O_WRONLY)
total = 0.0
for r in range(first, first + count):
    answers = os.open(f"a/{r}", os.O_RDONLY)
    t0 = time.perf_counter()
    pid = os.posix_spawn(program, [program], os.environ, file_actions=[
        (os.POSIX_SPAWN_DUP2, answers, 0), (os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
    os.waitpid(pid, 0)
    total += time.perf_counter() - t0
    os.close(answers)
print(f"{total:.6f}")
EOP
}
# The machine's own ceiling for N at a time: N processes each running its
# share of the rows through own_runs, side by side, nothing shared.
run_loops() {  # run_loops N
  (cd xargs && rm -f r*.txt && for k in $(seq 0 $(($1 - 1))); do
    own_runs $((k * rows / $1 + 1)) $(((k + 1) * rows / $1 - k * rows / $1)) > /dev/null &
  done && wait)
}

# -j 1: the batch's own time per row is its whole run less hgrvet's own runs
# of the rows (the least of three).
manifest "$rows" m.csv
run_j() { fresh; "$bin/hgrvet-batch" m.csv -j "$1"; }
j1=$(best run_j 1)
own=""
for _ in 1 2 3; do own=$(awk -v b="$own" -v t="$(cd xargs && rm -f r*.txt && own_runs 1 "$rows")" 'BEGIN { print (b == "" || t < b) ? t : b }'); done
x1=$(best run_xargs 1 "$bin/hgrvet")
per_row=$(awk -v a="$j1" -v h="$own" -v n="$rows" 'BEGIN { printf "%.3f", (a - h) / n * 1000 }')
report "-j 1: per row beyond hgrvet's own run" "$per_row" ms "$(awk -v p="$per_row" 'BEGIN { print (p <= 0.5) }')" "<= 0.5 ms"
printf '    (%s rows: batch %.3f s, hgrvet'"'"'s own runs %.3f s; xargs -P 1 %.3f s)\n' "$rows" "$j1" "$own" "$x1"
cores=$(nproc)
l1=$(best run_loops 1)
for n in 2 4 8; do
  [ "$n" -le "$cores" ] || break
  jn=$(best run_j "$n")
  ln=$(best run_loops "$n")
  xn=$(best run_xargs "$n" "$bin/hgrvet")
  speed=$(awk -v a="$j1" -v b="$jn" 'BEGIN { printf "%.2f", a / b }')
  ceiling=$(awk -v a="$l1" -v b="$ln" 'BEGIN { printf "%.2f", a / b }')
  goal=$(awk -v n="$n" 'BEGIN { print 0.8 * n }')
  report "-j $n against -j 1 ($rows rows)" "$speed" x "$(awk -v s="$speed" -v g="$goal" 'BEGIN { print (s >= g) }')" \
    ">= $goal x"
  printf '    (batch %.3f s; ceiling: %d loops of hgrvet alone %.3f s, %s x one loop%s; xargs -P %d %.3f s)\n' \
    "$jn" "$n" "$ln" "$ceiling" \
    "$(awk -v c="$ceiling" -v g="$goal" 'BEGIN { if (c < g) printf ", which misses the goal on this machine too" }')" \
    "$n" "$xn"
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
