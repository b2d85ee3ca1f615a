#!/usr/bin/env bash
# Instructions per day of each companion program under callgrind, beside
# hgrvet's own, on the 200-year bench input (hgrvet, hgrvet-check and, on
# hgrvet's output of it, hgrvet-summary) and on a 100-year network CSV
# (hgrvet-convert, hgrvet-calibrate --export-asce), each net of a run on one
# year, against the targets; and hgrvet-batch's time per row beyond hgrvet's
# own run. Beside each, the program's peak memory (resident set) per input day
# on a 1,000-year network CSV with two decimals, as real exports write them
# (few values repeat), and on the daily file and output made from it, net of
# the same run on one year. Usage: tools.sh BIN_DIR. Exits 1 when a target is
# missed.
set -euo pipefail
bin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$bin/bench-tools
mkdir -p "$work" && cd "$work"
command -v valgrind >/dev/null || { echo "tools.sh: valgrind is not installed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "tools.sh: /usr/bin/time (GNU time) is not installed" >&2; exit 1; }
cp "$here/../examples/COEFHGRV.DAT" .
python3 "$here/gen_daily.py" 200 daily-200.txt
python3 "$here/gen_daily.py" 1 daily-1.txt
python3 "$here/gen_network.py" 100 network-100.csv
python3 "$here/gen_network.py" 1 network-1.csv
python3 "$here/gen_network.py" 1000 memory-1000.csv 2
python3 "$here/gen_network.py" 1 memory-1.csv 2
days_of() { echo $(( $(wc -l < "$1") - $2 )); }

# The instructions of one run; a run that fails stops the script with its log.
count() {
  local status=0 n
  valgrind --tool=callgrind --callgrind-out-file=cg.out "$@" < "${STDIN:-/dev/null}" > /dev/null 2> cg.log || status=$?
  n=$(grep -E 'Collected' cg.log | awk '{print $NF}' | tr -d ,)
  if [ "$status" -ne 0 ] || [ -z "$n" ]; then
    echo "tools.sh: $* failed (status $status); the end of $work/cg.log:" >&2
    tail -n 15 cg.log >&2
    exit 1
  fi
  echo "$n"
}

# The peak resident set of one run in KB (GNU time's %M, the kernel's
# maximum for the process); a run that fails shows the end of its log and
# gives no figure.
rss() {
  local status=0
  /usr/bin/time -f %M -o rss.out "$@" < "${STDIN:-/dev/null}" > /dev/null 2> rss.log || status=$?
  if [ "$status" -ne 0 ]; then
    echo "tools.sh: $* failed (status $status); the end of $work/rss.log:" >&2
    tail -n 15 rss.log >&2
    exit 1
  fi
  tail -n 1 rss.out
}
# Bytes per input day, two decimals: the 1,000-year run's peak less the
# one-year run's, over the days between them. Arguments: the program and its
# arguments with YEARS where the year count goes in a file name.
per_day_rss() {
  local full small args_full=() args_small=() a
  for a in "$@"; do args_full+=("${a//YEARS/1000}"); args_small+=("${a//YEARS/1}"); done
  # (A failed run, told by rss on standard error, leaves no figure: the
  # column then reads "failed" and counts as missed.)
  full=$(rss "${args_full[@]}") && small=$(rss "${args_small[@]}") || { echo failed; return; }
  awk -v f="$full" -v s="$small" -v d="$m1000" -v e="$m1" 'BEGIN { printf "%.2f", (f - s) * 1024 / (d - e) }'
}
m1000=$(days_of memory-1000.csv 1)
m1=$(days_of memory-1.csv 1)
station=(--name "BENCH STATION (SAMPLE)" --lat 40:35:12 --elev 1500ft)
# The daily file and hgrvet's output of the memory input, made once each.
for y in 1 1000; do
  "$bin/hgrvet-convert" memory-$y.csv "${station[@]}" -o memory-daily-$y.txt > /dev/null
  printf '1\nmemory-daily-%d.txt\nmemory-out-%d.txt\n' "$y" "$y" > memory-answers-$y.txt
  "$bin/hgrvet" < memory-answers-$y.txt > /dev/null 2> memory-hgrvet.log ||
    { echo "tools.sh: hgrvet on memory-daily-$y.txt failed:" >&2; tail -n 5 memory-hgrvet.log >&2; exit 1; }
done

printf '1\ndaily-200.txt\nout-200.txt\n' > answers-200.txt
printf '1\ndaily-1.txt\nout-1.txt\n' > answers-1.txt
missed=0
# The peak memory per input day a companion program may take: a day's values
# held once in a compact record, no text kept beside them.
rss_target=100
# "87.12 bytes per day  ok (target 100)" for a figure of per_day_rss. It runs
# in a subshell of its caller's: row and memory_row count a MISSED it gives.
memory() {
  local verdict="ok (target $rss_target)"
  if [ "$1" = failed ] || ! awk -v b="$1" -v t="$rss_target" 'BEGIN { exit !(b <= t) }'; then verdict="MISSED (target $rss_target)"; fi
  printf '%8s bytes per day  %s' "$1" "$verdict"
}
count_missed() {
  case "$1" in *MISSED*) missed=1 ;; esac
}
# name, target (0: none), full run count, one-year count, days in the full run,
# days in one year, and the memory column (may be empty)
row() {
  local name=$1 target=$2 full=$3 small=$4 days=$5 small_days=$6 bytes=${7:-}
  local per
  per=$(awk -v f="$full" -v s="$small" -v d="$days" -v e="$small_days" 'BEGIN { printf "%.0f", (f - s) / (d - e) }')
  local verdict=""
  if [ "$target" -gt 0 ]; then
    if [ "$per" -le "$target" ]; then verdict="ok (target $target)"; else verdict="MISSED (target $target)"; missed=1; fi
  fi
  count_missed "$bytes"
  printf '%-34s %8s instructions per day  %-22s %s\n' "$name" "$per" "$verdict" "$bytes"
}
# A program whose instructions are not counted: name, the memory column.
memory_row() {
  count_missed "$2"
  printf '%-34s %8s %-45s %s\n' "$1" "" "" "$2"
}

d200=$(days_of daily-200.txt 3)
d1=$(days_of daily-1.txt 3)
row "hgrvet" 0 "$(STDIN=answers-200.txt count "$bin/hgrvet")" "$(STDIN=answers-1.txt count "$bin/hgrvet")" "$d200" "$d1"
row "hgrvet-check" 2500 "$(count "$bin/hgrvet-check" daily-200.txt)" "$(count "$bin/hgrvet-check" daily-1.txt)" \
  "$d200" "$d1" "$(memory "$(per_day_rss "$bin/hgrvet-check" memory-daily-YEARS.txt)")"
row "hgrvet-summary" 2500 "$(count "$bin/hgrvet-summary" out-200.txt)" "$(count "$bin/hgrvet-summary" out-1.txt)" \
  "$d200" "$d1" \
  "$(memory "$(per_day_rss "$bin/hgrvet-summary" memory-out-YEARS.txt --csv memory-summary-YEARS.csv)")"
n100=$(days_of network-100.csv 1)
n1=$(days_of network-1.csv 1)
row "hgrvet-convert" 2500 "$(count "$bin/hgrvet-convert" network-100.csv "${station[@]}" -o conv-100.txt)" \
  "$(count "$bin/hgrvet-convert" network-1.csv "${station[@]}" -o conv-1.txt)" "$n100" "$n1" \
  "$(memory "$(per_day_rss "$bin/hgrvet-convert" memory-YEARS.csv "${station[@]}" -o memory-conv-YEARS.txt)")"
row "hgrvet-calibrate --export-asce" 4000 \
  "$(count "$bin/hgrvet-calibrate" network-100.csv "${station[@]}" --wind-height 2 --export-asce asce-100.csv)" \
  "$(count "$bin/hgrvet-calibrate" network-1.csv "${station[@]}" --wind-height 2 --export-asce asce-1.csv)" \
  "$n100" "$n1" \
  "$(memory "$(per_day_rss "$bin/hgrvet-calibrate" memory-YEARS.csv "${station[@]}" --wind-height 2 \
    --export-asce memory-asce-YEARS.csv)")"
memory_row "hgrvet-calibrate --export-daily" \
  "$(memory "$(per_day_rss "$bin/hgrvet-calibrate" memory-YEARS.csv "${station[@]}" --wind-height 2 \
    --export-daily memory-export-YEARS.txt)")"

# hgrvet-batch: 40 rows of the one-year file, one at a time, against 40 runs
# of hgrvet itself; the difference per row.
rows=40
printf 'station,input,output\n' > manifest.csv
for i in $(seq 1 $rows); do printf '1,daily-1.txt,batch-out-%d.txt\n' "$i" >> manifest.csv; done
start=$(date +%s.%N)
for i in $(seq 1 $rows); do "$bin/hgrvet" < answers-1.txt > /dev/null 2>&1; done
alone=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
start=$(date +%s.%N)
"$bin/hgrvet-batch" manifest.csv -j 1 > /dev/null
batch=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
per_row=$(awk -v a="$alone" -v b="$batch" -v n="$rows" 'BEGIN { printf "%.2f", (b - a) / n * 1000 }')
if awk -v p="$per_row" 'BEGIN { exit !(p <= 2.0) }'; then verdict="ok (target 2 ms)"; else verdict="MISSED (target 2 ms)"; missed=1; fi
# Its memory per input day on one row of the memory input (no target: hgrvet
# itself runs the days, in a process of its own, counted here too).
for y in 1 1000; do
  printf 'station,input,output\n1,memory-daily-%d.txt,memory-batch-%d.txt\n' "$y" "$y" > memory-manifest-$y.csv
done
rm -f memory-batch-1.txt memory-batch-1000.txt  # each run writes its output new, not over a copy it reads
batch_bytes=$(per_day_rss "$bin/hgrvet-batch" memory-manifest-YEARS.csv -j 1)
printf '%-34s %8s ms per row beyond hgrvet    %-22s %8s bytes per day\n' "hgrvet-batch" "$per_row" "$verdict" \
  "$batch_bytes"
exit $missed
