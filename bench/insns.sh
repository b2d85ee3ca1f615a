#!/usr/bin/env bash
# Instructions per daily record, counted by callgrind over a 50-year run
# (deterministic, unlike wall time), net of a run with an empty study period.
set -euo pipefail
bin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(dirname "$bin")/bench-insns
mkdir -p "$work" && cd "$work"
cp "$here/../examples/COEFHGRV.DAT" .
python3 "$here/gen_daily.py" 50 daily-50.txt
records=$(( $(wc -l < daily-50.txt) - 3 ))
head -n 2 daily-50.txt > daily-0.txt; printf '1500.0 1001 1000\r\n' >> daily-0.txt
command -v valgrind >/dev/null || { echo "insns.sh: valgrind is not installed" >&2; exit 1; }
# The count of one run; a run that fails (valgrind, or hgrvet with a status
# other than 0) stops the script with valgrind's log, so no figure is made up
# from a broken run.
count() {
  printf '1\n%s\nout.txt\n' "$1" > answers.txt
  local status=0 n
  valgrind --tool=callgrind --callgrind-out-file=cg.out "$bin" < answers.txt > /dev/null 2> cg.log ||
    status=$?
  n=$(grep -E 'Collected' cg.log | awk '{print $NF}' | tr -d ,)
  if [ "$status" -ne 0 ] || [ -z "$n" ]; then
    echo "insns.sh: the run on $1 failed (status $status); the end of $work/cg.log:" >&2
    tail -n 15 cg.log >&2
    exit 1
  fi
  echo "$n"
}
full=$(count daily-50.txt)
empty=$(count daily-0.txt)
awk -v f="$full" -v e="$empty" -v r="$records" \
  'BEGIN { printf "%d records: %d instructions in all, %d without days: %.0f instructions per daily record\n", r, f, e, (f - e) / r }'
