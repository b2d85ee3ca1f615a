#!/bin/sh
# The job script of --sbatch run task by task as Slurm runs it (sh, with the
# array's variables set): rows of 30 years and of 1 year cut so that each task
# has about the same input bytes, the cut the one an independent reckoning of
# the file sizes gives, and --retries carried into every task, so that a row
# whose hgrvet is killed once is run again and done. Every row's output must
# be what hgrvet alone writes for it.
# Usage: job_script.sh BIN_DIR SOURCE_DIR SCRATCH_DIR
set -eu
bin=$1 src=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir/out" && cd "$dir"
cp "$src/examples/COEFHGRV.DAT" "$src/examples/daily.txt" .
. "$src/tests/tools/batch/helpers.sh"
fail() { echo "job-script: $*" >&2; exit 1; }

# Ten rows of 30 years, then thirty of one year; row 15's hgrvet is killed
# the first time it runs.
uneven_job "$bin"
rows=40

"$bin/hgrvet-batch" --sbatch 4 m.csv --hgrvet "$dir/stand-in" --retries 2 > job.sh || fail "--sbatch: $(cat job.sh)"
command=$(tail -n 1 job.sh)

# The script's own shell: a task whose only rows not done are held by
# another run (exit status 3) ends as done; any other status is the task's.
for s in 0 1 3 4; do
  { sed '$d' job.sh; echo "sh -c 'exit $s'"; } > status.sh
  got=0
  sh status.sh || got=$?
  want=$s
  [ "$s" -eq 3 ] && want=0
  [ "$got" -eq "$want" ] || fail "a task whose hgrvet-batch ends with status $s ends with $got, not $want"
done

# Each row's input bytes, and the cut reckoned from them here.
for r in $(seq 1 $rows); do wc -c < "$(sed -n "$((r + 1))p" m.csv | cut -d, -f2)"; done > sizes
want=$(cut_by_bytes 4 < sizes)
case "$command" in
  *" --tasks 0-3 "*" --slices $want "*" --only-missing --retries 2") ;;
  *) fail "the command does not hold the cut $want and --retries 2: $command" ;;
esac
grep -q "^# A row whose hgrvet dies by a signal (killed, out of memory) is run again, up to 2 times (--retries)\.$" job.sh ||
  fail "no line for the retries: $(cat job.sh)"

# Each task's bytes near a fourth of the whole: within the largest row of it.
# By count, task 0 would hold the ten long rows and the rest almost nothing.
total=$(awk '{ n += $1 } END { print n }' sizes)
largest=$(sort -n sizes | tail -n 1)
starts=$(echo "$want" | tr ',' ' ')
set -- $starts
task=0
for first in $starts; do
  shift
  last=${1:-$((rows + 1))}
  last=$((last - 1))
  bytes=$(sed -n "${first},${last}p" sizes | awk '{ n += $1 } END { print n + 0 }')
  awk -v b="$bytes" -v t="$total" -v l="$largest" 'BEGIN { d = b - t / 4; exit (d < 0 ? -d : d) > l }' ||
    fail "task $task: $bytes bytes of $total"
  eval "first_$task=$first last_$task=$last bytes_$task=$bytes"
  task=$((task + 1))
done
[ "$task" -eq 4 ] || fail "$task slices"

# --dry-run lists the same slices and their bytes.
"$bin/hgrvet-batch" --sbatch 4 m.csv --hgrvet "$dir/stand-in" --dry-run > dry.log || fail "--dry-run: $(cat dry.log)"
for t in 0 1 2 3; do
  eval "f=\$first_$t l=\$last_$t b=\$bytes_$t"
  line=$(printf '%4d   %-14s %6d  %8d  %11d' "$t" "$f-$l" $((l - f + 1)) $((l - f + 1)) "$b")
  grep -qx -- "$line" dry.log || fail "--dry-run has no line '$line': $(cat dry.log)"
done

# The tasks, as Slurm runs them.
for t in 0 1 2 3; do
  SLURM_ARRAY_JOB_ID=77 SLURM_ARRAY_TASK_ID=$t SLURM_ARRAY_TASK_MIN=0 SLURM_ARRAY_TASK_MAX=3 \
    SLURM_ARRAY_TASK_COUNT=4 SLURM_CPUS_PER_TASK=2 sh job.sh > "task$t.log" 2> "task$t.err" ||
    fail "task $t: $(cat "task$t.log" "task$t.err")"
  eval "f=\$first_$t l=\$last_$t"
  [ "$(head -n 1 "task$t.log")" = "Slurm task SLURM_ARRAY_TASK_ID=$t of 0-3: rows $f-$l of $rows" ] ||
    fail "task $t: $(head -n 1 "task$t.log")"
done
[ -e killed ] || fail "row 15's hgrvet was never killed"
# Row 15 killed once, then done; in the journal of its task, both attempts.
"$bin/hgrvet-batch" m.csv --status --log > log.csv
[ "$(awk -F, '$1 == 15 { print $8 " " $10 }' log.csv)" = "$(printf '137 status 137; retry 1 of 2\n0 done')" ] ||
  fail "row 15's journal: $(grep '^15,' log.csv)"
"$bin/hgrvet-batch" m.csv --status > status.log || fail "--status: $(tail -n 3 status.log)"

# Every row's output as hgrvet alone writes it.
as_hgrvet_alone "$bin" m.csv $rows
echo "job-script: ok (slices $want; task bytes $bytes_0 $bytes_1 $bytes_2 $bytes_3 of $total)"
