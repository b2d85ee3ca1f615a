#!/usr/bin/env bash
# Times the whole program on a 2,000-year daily file (about 730,000 records) with
# scripted answers: records per second and peak resident memory.
set -euo pipefail
bin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(dirname "$bin")/bench-run
years=${YEARS:-2000}
mkdir -p "$work" && cd "$work"
cp "$here/../examples/COEFHGRV.DAT" .
[ -f "daily-crlf-$years.txt" ] || python3 "$here/gen_daily.py" "$years" "daily-crlf-$years.txt"
records=$(( $(wc -l < "daily-crlf-$years.txt") - 3 ))
printf '1\ndaily-crlf-%s.txt\nout.txt\n' "$years" > answers.txt
best=
for i in 1 2 3; do
  /usr/bin/time -f '%e %M' -o time.txt "$bin" < answers.txt > /dev/null 2>&1 || { echo "run failed"; exit 1; }
  read -r secs kb < time.txt
  echo "run $i: ${secs} s, peak RSS ${kb} KB"
  if [ -z "$best" ] || awk "BEGIN{exit !($secs < $best)}"; then best=$secs; best_kb=$kb; fi
done
awk -v r="$records" -v s="$best" -v kb="$best_kb" \
  'BEGIN { printf "%d records; best %.3f s: %.2f million records/s; peak RSS %.1f MB\n", r, s, r / (s > 0 ? s : 1e-9) / 1e6, kb / 1024 }'
