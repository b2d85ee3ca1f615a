#!/usr/bin/env bash
# Instructions per day of each companion program under callgrind, beside
# hgrvet's own, on the 200-year bench input (hgrvet, hgrvet-check and, on
# hgrvet's output of it, hgrvet-summary) and on a 100-year network CSV
# (hgrvet-convert, hgrvet-calibrate --export-asce), each net of a run on one
# year, against the targets; and hgrvet-batch's time per row beyond hgrvet's
# own run. Usage: tools.sh BIN_DIR. Exits 1 when a target is missed.
set -euo pipefail
bin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$bin/bench-tools
mkdir -p "$work" && cd "$work"
command -v valgrind >/dev/null || { echo "tools.sh: valgrind is not installed" >&2; exit 1; }
cp "$here/../examples/COEFHGRV.DAT" .
python3 "$here/gen_daily.py" 200 daily-200.txt
python3 "$here/gen_daily.py" 1 daily-1.txt
python3 "$here/gen_network.py" 100 network-100.csv
python3 "$here/gen_network.py" 1 network-1.csv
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

printf '1\ndaily-200.txt\nout-200.txt\n' > answers-200.txt
printf '1\ndaily-1.txt\nout-1.txt\n' > answers-1.txt
missed=0
# name, target (0: none), full run count, one-year count, days in the full run, days in one year
row() {
  local name=$1 target=$2 full=$3 small=$4 days=$5 small_days=$6
  local per
  per=$(awk -v f="$full" -v s="$small" -v d="$days" -v e="$small_days" 'BEGIN { printf "%.0f", (f - s) / (d - e) }')
  local verdict=""
  if [ "$target" -gt 0 ]; then
    if [ "$per" -le "$target" ]; then verdict="ok (target $target)"; else verdict="MISSED (target $target)"; missed=1; fi
  fi
  printf '%-34s %8s instructions per day  %s\n' "$name" "$per" "$verdict"
}

d200=$(days_of daily-200.txt 3)
d1=$(days_of daily-1.txt 3)
row "hgrvet" 0 "$(STDIN=answers-200.txt count "$bin/hgrvet")" "$(STDIN=answers-1.txt count "$bin/hgrvet")" "$d200" "$d1"
row "hgrvet-check" 2500 "$(count "$bin/hgrvet-check" daily-200.txt)" "$(count "$bin/hgrvet-check" daily-1.txt)" \
  "$d200" "$d1"
row "hgrvet-summary" 2500 "$(count "$bin/hgrvet-summary" out-200.txt)" "$(count "$bin/hgrvet-summary" out-1.txt)" \
  "$d200" "$d1"
n100=$(days_of network-100.csv 1)
n1=$(days_of network-1.csv 1)
station=(--name "BENCH STATION (SAMPLE)" --lat 40:35:12 --elev 1500ft)
row "hgrvet-convert" 2500 "$(count "$bin/hgrvet-convert" network-100.csv "${station[@]}" -o conv-100.txt)" \
  "$(count "$bin/hgrvet-convert" network-1.csv "${station[@]}" -o conv-1.txt)" "$n100" "$n1"
row "hgrvet-calibrate --export-asce" 4000 \
  "$(count "$bin/hgrvet-calibrate" network-100.csv "${station[@]}" --wind-height 2 --export-asce asce-100.csv)" \
  "$(count "$bin/hgrvet-calibrate" network-1.csv "${station[@]}" --wind-height 2 --export-asce asce-1.csv)" \
  "$n100" "$n1"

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
printf '%-34s %8s ms per row beyond hgrvet    %s\n' "hgrvet-batch" "$per_row" "$verdict"
exit $missed
