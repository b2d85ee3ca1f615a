#!/usr/bin/env bash
# hgrvet-batch on a real Slurm cluster of one node: munged, slurmctld and
# slurmd started here from a configuration in a temporary folder, as root.
#
#  1. The job script of `hgrvet-batch --sbatch 7` for a 300-row manifest is
#     submitted; every output must equal the batch run on this machine alone,
#     byte for byte, and --status must report every row done.
#  2. Submitted again with the outputs removed: one task's hgrvet is killed in
#     the middle of its run, another task is cancelled while it runs a row
#     (it stops in order: the rows it finished keep their outputs, the row it
#     was running is stopped and its lock given back), and a third task is
#     killed outright, as a lost node would end it, leaving its row's lock.
#     --status must report what is left, with no partial output; a third
#     submission with --only-missing runs just that (taking the lost task's
#     lock over), and every output must again equal the one-machine batch.
#  3. Slices fixed at submission: --sbatch beyond MaxArraySize is refused
#     (read from scontrol); rows appended to the manifest while the job is
#     held, and the script's #SBATCH --array line cut down, are refused by
#     every task with no output changed; the script submitted again runs no
#     row and touches no output.
#  4. Stale rows: a row's station changed and another's input corrected;
#     --status names both stale and the resubmitted script runs just those
#     two, each output again equal to the one-machine batch.
#  5. A manifest in a folder whose name holds a blank and a quote runs as
#     well: the job script quotes it for sbatch and for the shell.
#  6. Rows of 30 years and of one year, submitted with --retries 2: the
#     script holds the cut by input bytes (reckoned here from the file
#     sizes) and --retries; each task runs its slice, a row whose hgrvet is
#     killed once is run again, and every output equals hgrvet alone's.
#
# Installs slurm-wlm and munge through apt-get when they are missing. Every
# wait has a time limit; on a failure the daemons' logs are printed. Every
# daemon and process this script starts is stopped by its process id.
# Prints the times measured: submission to last output, and the batch's
# overhead per row over hgrvet's own run.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)

need=()
for p in slurm-wlm munge; do dpkg -s "$p" >/dev/null 2>&1 || need+=("$p"); done
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
fi
bash scripts/build-programs.sh release
bin=$src/build/release

work=$(mktemp -d /tmp/hgrvet-slurm.XXXXXX)
chmod 755 "$work"
pids=()       # daemons, in the order started
helpers=()    # processes started for the held rows
failed=1

logs() {
  for f in "$work"/munged.log "$work"/slurmctld.log "$work"/slurmd.log "$work"/jobs/m.csv.hgrvet-batch/slurm-*; do
    [ -s "$f" ] || continue
    echo "---- $f (last 40 lines)"
    tail -n 40 "$f"
  done
}

stop_all() {
  local status=$?
  set +e
  if [ -n "${SLURM_CONF:-}" ] && [ ${#pids[@]} -ge 3 ]; then scancel --quiet --user=root >/dev/null 2>&1; fi
  for p in "${helpers[@]}"; do kill -9 "$p" 2>/dev/null; done
  # The daemons, last started first: TERM, then KILL after ten seconds.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    local p=${pids[i]}
    kill "$p" 2>/dev/null || continue
    for _ in $(seq 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null
    wait "$p" 2>/dev/null
  done
  if [ $failed -ne 0 ]; then
    echo "test-slurm: FAILED (work folder $work)" >&2
    logs >&2
  else
    rm -rf "$work"
  fi
  exit $status
}
trap stop_all EXIT
# Stopped from outside: the daemons are stopped all the same.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

fail() { echo "test-slurm: $*" >&2; exit 1; }
. tests/tools/batch/helpers.sh

# wait_for SECONDS WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_for() {
  local limit=$1 what=$2
  shift 2
  local end=$(( $(date +%s) + limit ))
  until "$@"; do
    [ "$(date +%s)" -lt "$end" ] || fail "no $what after $limit s"
    sleep 0.1
  done
}

# --- munge ---------------------------------------------------------------
mkdir -p "$work/munge" "$work/state" "$work/spool" "$work/jobs"
chmod 700 "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
socket=$work/munge/munge.socket
munged --foreground --force --key-file="$work/munge/munge.key" --socket="$socket" \
  --pid-file="$work/munge/munged.pid" --log-file="$work/munged.log" --seed-file="$work/munge/seed" \
  </dev/null >>"$work/munged.log" 2>&1 &
pids+=($!)
wait_for 20 "munge socket" test -S "$socket"
wait_for 20 "munge credential" sh -c "munge -S '$socket' -n </dev/null | unmunge -S '$socket' >/dev/null 2>&1"

# --- slurm ---------------------------------------------------------------
host=$(hostname -s)
cpus=4
port=$(( 20000 + ($$ % 5000) * 2 ))
export SLURM_CONF=$work/slurm.conf
cat > "$SLURM_CONF" <<EOF
ClusterName=hgrvet
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$socket
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
ReturnToService=2
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MaxArraySize=1001
KillWait=5
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=hgrvet Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -D -i -f "$SLURM_CONF" </dev/null >>"$work/slurmctld.log" 2>&1 &
pids+=($!)
wait_for 30 "answer from slurmctld" sh -c 'scontrol ping 2>/dev/null | grep -q "is UP"'
slurmd -D -f "$SLURM_CONF" -N "$host" </dev/null >>"$work/slurmd.log" 2>&1 &
pids+=($!)
wait_for 60 "idle node" sh -c "sinfo -h -n '$host' -o %T 2>/dev/null | grep -qx idle"
echo "test-slurm: munged, slurmctld and slurmd up (pids ${pids[*]})"

# --- the stations ----------------------------------------------------------
jobs=$work/jobs
cp examples/COEFHGRV.DAT examples/daily.txt "$jobs/"
# Three rows' inputs carry a station name that the stand-in for hgrvet below
# holds back: row 150 (task 3, rows 130-172), row 20 (task 0, rows 1-43) and
# row 280 (task 6, rows 259-300).
# Their name lines are padded to the example's, so that every input has one
# size and the rows are cut by count, as the tasks named here assume.
name_width=$(( $(head -n 1 examples/daily.txt | wc -c) - 1 ))
for tag in KILLED CANCELLED LOST; do
  { printf "%-${name_width}s\n" "HELD $tag"; tail -n +2 examples/daily.txt; } > "$jobs/held-$(echo "$tag" | tr A-Z a-z).txt"
  [ "$(wc -c < "$jobs/held-$(echo "$tag" | tr A-Z a-z).txt")" -eq "$(wc -c < examples/daily.txt)" ] ||
    fail "held-$tag.txt is not the example's size"
done
rows=300
{
  echo "station,input,output"
  for r in $(seq 1 $rows); do
    input=daily.txt
    [ "$r" -eq 150 ] && input=held-killed.txt
    [ "$r" -eq 20 ] && input=held-cancelled.txt
    [ "$r" -eq 280 ] && input=held-lost.txt
    echo "$(( (r - 1) % 15 + 1 )),$input,out/row$r.txt"
  done
} > "$jobs/m.csv"
sed 's|,out/|,alone/|' "$jobs/m.csv" > "$jobs/alone.csv"
mkdir -p "$jobs/out" "$jobs/alone"

# The one-machine batch, the reference.
t0=$(date +%s.%N)
"$bin/hgrvet-batch" "$jobs/alone.csv" -j 1 > "$work/alone.log" || fail "one-machine batch: $(tail -n 3 "$work/alone.log")"
t1=$(date +%s.%N)
[ "$(tail -n 1 "$work/alone.log")" = "$rows rows: $rows done, 0 failed" ] || fail "$(tail -n 1 "$work/alone.log")"
# hgrvet alone, for the overhead per row: the same run 100 times, by hand.
mkdir "$work/bare" && cp examples/COEFHGRV.DAT examples/daily.txt "$work/bare/"
printf '1\ndaily.txt\nresult.txt\n' > "$work/bare/answers.txt"
b0=$(date +%s.%N)
for _ in $(seq 100); do (cd "$work/bare" && "$bin/hgrvet" < answers.txt > /dev/null 2>&1); done
b1=$(date +%s.%N)

last_output() { find "$jobs/out" -type f -printf '%T@\n' | sort -n | tail -n 1; }
first_output() { find "$jobs/out" -type f -printf '%T@\n' | sort -n | head -n 1; }
job_gone() { [ -z "$(squeue -h -j "$1" -o %i 2>/dev/null)" ]; }
same_as_alone() {
  for r in $(seq 1 $rows); do
    cmp -s "$jobs/out/row$r.txt" "$jobs/alone/row$r.txt" || fail "row $r differs from the one-machine batch"
  done
}
state=$jobs/m.csv.hgrvet-batch

# --- 1. The whole manifest as 7 array tasks ------------------------------
"$bin/hgrvet-batch" --sbatch 7 "$jobs/m.csv" > "$work/job.sh"
grep -q '^#SBATCH --array=0-6$' "$work/job.sh" || fail "job script: $(cat "$work/job.sh")"
! grep -q -- ' --slices ' "$work/job.sh" || fail "inputs of one size cut by bytes: $(tail -n 1 "$work/job.sh")"
s0=$(date +%s.%N)
job=$(sbatch --parsable < "$work/job.sh")
wait_for 300 "end of job $job" job_gone "$job"
s1=$(date +%s.%N)
last1=$(last_output)
first1=$(first_output)
# Each task ran its slice, and the slices hold every row once.
total=0
for t in 0 1 2 3 4 5 6; do
  log=$state/slurm-${job}_$t.out
  [ -s "$log" ] || fail "task $t wrote no table"
  first=$(head -n 1 "$log")
  case "$first" in "Slurm task SLURM_ARRAY_TASK_ID=$t of 0-6: rows "*" of $rows") ;; *) fail "task $t: $first" ;; esac
  n=$(tail -n 1 "$log" | sed -n "s|^\([0-9]*\) rows of $rows, 0 already done: \1 done, 0 failed$|\1|p")
  [ -n "$n" ] || fail "task $t: $(tail -n 1 "$log")"
  total=$((total + n))
done
[ "$total" -eq $rows ] || fail "the tasks ran $total rows, not $rows"
cat "$state"/slurm-"${job}"_*.out | awk '$1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ { print $1 }' | sort -n | uniq -c |
  awk -v rows=$rows '$1 != 1 { bad = 1 } END { exit bad || NR != rows }' || fail "a row was run twice or not at all"
same_as_alone
"$bin/hgrvet-batch" "$jobs/m.csv" --status > "$work/status1.log" || fail "--status: $(tail -n 3 "$work/status1.log")"
[ "$(tail -n 1 "$work/status1.log")" = "$rows rows: $rows done, 0 stale, 0 failed, 0 not run, 0 locked" ] ||
  fail "$(tail -n 1 "$work/status1.log")"
echo "test-slurm: 7 tasks, $rows rows, every output as on one machine, --status all done"

# --- 2. Again, with one hgrvet killed and one task cancelled -------------
# The stand-in for hgrvet: hgrvet itself, but for a held row its daily input
# is a FIFO fed with the first 200 lines only, so hgrvet is under way, its
# output file open and 197 days computed, when it waits; the feeder's process
# id goes beside hgrvet's.
cat > "$work/held-hgrvet" <<EOS
#!/bin/sh
name=\$(head -n 1 in.txt)
case "\$name" in
  HELD*)
    tag=\$(echo "\$name" | sed 's/HELD //; s/ *\$//')
    mv in.txt whole-in.txt && mkfifo in.txt release
    { head -n 200 whole-in.txt; read go < release; tail -n +201 whole-in.txt; } > in.txt &
    echo "\$! \$\$ \$(pwd)" > "$work/held \$tag"
    ;;
esac
exec "$bin/hgrvet" "\$@"
EOS
chmod +x "$work/held-hgrvet"
held() {  # held TAG: the feeder's id, hgrvet's id and its folder, once hgrvet is under way
  local f="$work/held $1"
  [ -s "$f" ] || return 1
  read -r feeder hgrvet folder < "$f"
  [ -e "$folder/out.txt" ]
}
rm -f "$jobs"/out/*
"$bin/hgrvet-batch" --sbatch 7 "$jobs/m.csv" --hgrvet "$work/held-hgrvet" > "$work/job2.sh"
job2=$(sbatch --parsable < "$work/job2.sh")
wait_for 120 "hgrvet under way in row 150" held KILLED
helpers+=("$feeder")
kill -9 "$hgrvet"
wait_for 120 "hgrvet under way in row 20" held CANCELLED
helpers+=("$feeder")
scancel "${job2}_0"
# Task 6 starts once task 0 has given its processor back.
wait_for 120 "hgrvet under way in row 280" held LOST
helpers+=("$feeder")
# hgrvet-batch itself, hgrvet's parent, killed outright; a lost node takes
# its hgrvet with it (which, its daily input a FIFO it holds open for
# writing too, would otherwise wait for ever).
lost=$(ps -o ppid= -p "$hgrvet" | tr -d ' ')
[ -n "$lost" ] && kill -9 "$lost"
helpers+=("$hgrvet")
wait_for 300 "end of job $job2" job_gone "$job2"
kill -9 "${helpers[@]}" 2>/dev/null || true
grep -q "^ 150   151       15  status 137     0  stopped by signal 9 before it wrote a diagnostic$" \
  "$state/slurm-${job2}_3.out" || fail "task 3: $(cat "$state/slurm-${job2}_3.out")"
# The cancelled task: asked to stop, it ended row 20's run and kept rows 1 to 19.
grep -qx "hgrvet-batch: stopped by a request to stop (signal 15) before every row was run; only the outputs of the 19 rows done before it were moved" \
  "$state/slurm-${job2}_0.err" || fail "task 0: $(cat "$state/slurm-${job2}_0.err")"
grep -q "^  20    21        5  stopped       0  $" "$state/slurm-${job2}_0.out" || fail "task 0: $(cat "$state/slurm-${job2}_0.out")"
[ ! -e "$state/row-20.lock" ] && [ ! -e "$state/row-20.failed" ] || fail "the cancelled task kept row 20 locked or failed"
# The lost task: killed outright, it left row 280's lock behind.
grep -q "^pid=" "$state/row-280.lock" || fail "the killed task left no lock of row 280"
[ ! -e "$jobs/out/row150.txt" ] && [ ! -e "$jobs/out/row20.txt" ] && [ ! -e "$jobs/out/row280.txt" ] ||
  fail "a killed run left an output"
[ -z "$(find "$jobs/out" -type f ! -name 'row*.txt')" ] || fail "partial files in out: $(ls "$jobs/out")"
status=0
"$bin/hgrvet-batch" "$jobs/m.csv" --status > "$work/status2.log" || status=$?
[ $status -eq 1 ] || fail "--status with rows left ended with $status"
# Task 0 ran rows 1 to 19 before row 20, task 6 rows 259 to 279 before row
# 280; rows 20 to 43 and 280 to 300 are not run.
summary=$(tail -n 1 "$work/status2.log")
[ "$summary" = "$rows rows: 254 done, 0 stale, 1 failed, 45 not run, 0 locked" ] || fail "--status: $summary"
grep -q "^ 280   281       10  not run       0  no output file; locked by process $lost on .* (lost since .*: no such process; the next run takes it over)$" \
  "$work/status2.log" || fail "row 280: $(grep '^ 280' "$work/status2.log")"
grep -q "^ 150   151       15  failed        0  status 137: " "$work/status2.log" || fail "row 150: $(grep '^ 150' "$work/status2.log")"
echo "test-slurm: a killed hgrvet, a cancelled task and a lost task: $summary"

# --- 3. The rest, with --only-missing, on the cluster --------------------
"$bin/hgrvet-batch" --sbatch 7 "$jobs/m.csv" --only-missing > "$work/job3.sh"
m0=$(date +%s.%N)
job3=$(sbatch --parsable < "$work/job3.sh")
wait_for 300 "end of job $job3" job_gone "$job3"
m1=$(date +%s.%N)
grep -h "already done" "$state"/slurm-"${job3}"_*.out > "$work/rest.log"
ran=$(awk '{ n += $1 } END { print n }' "$work/rest.log")
[ "$ran" -eq 46 ] || fail "--only-missing ran $ran rows, not 46: $(cat "$work/rest.log")"
[ ! -e "$state/row-280.lock" ] || fail "the lost task's lock is still there"
same_as_alone
"$bin/hgrvet-batch" "$jobs/m.csv" --status > "$work/status3.log" || fail "--status: $(tail -n 3 "$work/status3.log")"
echo "test-slurm: --only-missing ran the 46 rows left; every output as on one machine, --status all done"

# --- 4. Slices fixed at submission ----------------------------------------
# The scheduler's limit, read from scontrol (MaxArraySize=1001 above).
status=0
"$bin/hgrvet-batch" --sbatch 1002 "$jobs/m.csv" > /dev/null 2> "$work/limit.err" || status=$?
[ $status -eq 2 ] && grep -q "at most 1001 tasks in one array (its MaxArraySize)" "$work/limit.err" ||
  fail "--sbatch 1002: $status $(cat "$work/limit.err")"
# A manifest edited between submission and start: rows added while the job is
# held. Every task refuses, no row is run, every output stays as it was.
stamps() { find "$jobs/out" -type f -printf '%i %T@ %s %p\n' | sort; }
before=$(stamps)
"$bin/hgrvet-batch" --sbatch 7 "$jobs/m.csv" > "$work/job5.sh"
job5=$(sbatch --parsable --hold < "$work/job5.sh")
cp "$jobs/m.csv" "$work/m.csv.kept"
for r in $(seq 301 400); do echo "1,daily.txt,out/row$r.txt"; done >> "$jobs/m.csv"
scontrol release "$job5"
wait_for 300 "end of job $job5" job_gone "$job5"
for t in 0 1 2 3 4 5 6; do
  grep -q "not the manifest this job script was printed for (300 rows then, 400 now).*no row was run" \
    "$state/slurm-${job5}_$t.err" || fail "edited manifest, task $t: $(cat "$state/slurm-${job5}_$t.err" 2>&1)"
done
[ "$(stamps)" = "$before" ] || fail "a task of the edited manifest wrote an output"
cp "$work/m.csv.kept" "$jobs/m.csv"
# The script's array cut down without its command: every task refuses.
sed 's/^#SBATCH --array=0-6$/#SBATCH --array=0-3/' "$work/job5.sh" > "$work/job6.sh"
job6=$(sbatch --parsable < "$work/job6.sh")
wait_for 300 "end of job $job6" job_gone "$job6"
for t in 0 1 2 3; do
  grep -q "the array the scheduler runs is 0-3 (SLURM_ARRAY_TASK_MIN/SLURM_ARRAY_TASK_MAX), the job script's 0-6" \
    "$state/slurm-${job6}_$t.err" || fail "edited array, task $t: $(cat "$state/slurm-${job6}_$t.err" 2>&1)"
done
[ "$(stamps)" = "$before" ] || fail "a task of the edited array wrote an output"
# The same script submitted again: every row done, none run, every output the
# same file with the same time.
job7=$(sbatch --parsable < "$work/job5.sh")
wait_for 300 "end of job $job7" job_gone "$job7"
ran=$(cat "$state"/slurm-"${job7}"_*.out | awk '/already done/ { n += $1 } END { print n + 0 }')
[ "$ran" -eq 0 ] || fail "a resubmission ran $ran rows"
[ "$(stamps)" = "$before" ] || fail "a resubmission touched an output"
echo "test-slurm: an edited manifest and an edited array refused by every task; a resubmission ran nothing"

# --- 5. Stale rows ---------------------------------------------------------
# Row 5's station changed (5 -> 6) and row 6's input replaced by a corrected
# file over the same years, in the cluster's manifest and in the reference's.
{ head -n 1 examples/daily.txt; sed -n 2p examples/daily.txt; sed -n 3p examples/daily.txt
  tail -n +4 examples/daily.txt | sed '1s/^1991 1 1 1 0.00 41.3/1991 1 1 1 0.00 42.3/'; } > "$jobs/corrected.txt"
cmp -s "$jobs/corrected.txt" "$jobs/daily.txt" && fail "the corrected input is the same"
for m in m.csv alone.csv; do
  awk -F, -v OFS=, 'NR == 6 { $1 = 6 } NR == 7 { $2 = "corrected.txt" } { print }' "$jobs/$m" > "$work/edited" &&
    cp "$work/edited" "$jobs/$m"
done
status=0
"$bin/hgrvet-batch" "$jobs/m.csv" --status > "$work/status5.log" || status=$?
[ $status -eq 1 ] || fail "--status with stale rows ended with $status"
grep -q "^   5     6        6  stale         0  made for station 5; the row names station 6$" "$work/status5.log" &&
  grep -q "^   6     7        6  stale         0  the input $jobs/corrected.txt changed since\|^   6     7        6  stale         0  made from the input " "$work/status5.log" &&
  [ "$(tail -n 1 "$work/status5.log")" = "$rows rows: 298 done, 2 stale, 0 failed, 0 not run, 0 locked" ] ||
  fail "stale rows: $(grep -v '  done  ' "$work/status5.log")"
"$bin/hgrvet-batch" "$jobs/alone.csv" -j 1 --only-missing > "$work/alone5.log" || fail "$(cat "$work/alone5.log")"
"$bin/hgrvet-batch" --sbatch 7 "$jobs/m.csv" > "$work/job8.sh"
job8=$(sbatch --parsable < "$work/job8.sh")
wait_for 300 "end of job $job8" job_gone "$job8"
ran=$(cat "$state"/slurm-"${job8}"_*.out | awk '/already done/ { n += $1 } END { print n + 0 }')
[ "$ran" -eq 2 ] || fail "--only-missing ran $ran rows, not the 2 stale ones"
same_as_alone
"$bin/hgrvet-batch" "$jobs/m.csv" --status > "$work/status6.log" || fail "--status: $(tail -n 3 "$work/status6.log")"
echo "test-slurm: a changed station and a corrected input: 2 stale rows, run again on the cluster, as on one machine"

# --- 6. A manifest in a folder whose name has a blank and a quote --------
odd="$work/odd folder's jobs"
mkdir -p "$odd/out"
cp examples/COEFHGRV.DAT examples/daily.txt "$odd/"
printf 'station,input,output\n1,daily.txt,out/a.txt\n2,daily.txt,out/b.txt\n3,daily.txt,out/c.txt\n' > "$odd/m.csv"
"$bin/hgrvet-batch" --sbatch 2 "$odd/m.csv" > "$work/job4.sh"
job4=$(sbatch --parsable < "$work/job4.sh")
wait_for 120 "end of job $job4" job_gone "$job4"
"$bin/hgrvet-batch" "$odd/m.csv" --status > "$work/status4.log" ||
  fail "the odd folder: $(cat "$work/status4.log" "$odd"/m.csv.hgrvet-batch/slurm-* 2>&1)"
[ -s "$odd/m.csv.hgrvet-batch/slurm-${job4}_1.out" ] || fail "the odd folder: no table of task 1"
echo "test-slurm: a manifest in \"$(basename "$odd")\": 2 tasks, 3 rows done"

# --- 7. Uneven rows cut by input bytes, and --retries in every task --------
# Ten rows of 30 years and thirty of one year in 4 tasks: the script names
# the cut that the input sizes give (reckoned here independently), each task
# runs that slice, row 15's hgrvet is killed once and run again by its task,
# and every row's output is what hgrvet alone writes.
un=$work/uneven
mkdir -p "$un"
cp examples/COEFHGRV.DAT examples/daily.txt "$un/"
cd "$un"
uneven_job "$bin"
"$bin/hgrvet-batch" --sbatch 4 "$un/m.csv" --hgrvet "$un/stand-in" --retries 2 > "$work/job9.sh"
for r in $(seq 1 40); do wc -c < "$(sed -n "$((r + 1))p" m.csv | cut -d, -f2)"; done > sizes
want=$(cut_by_bytes 4 < sizes)
case "$(tail -n 1 "$work/job9.sh")" in
  *" --slices $want "*" --only-missing --retries 2") ;;
  *) fail "the job script does not hold the cut $want and --retries 2: $(tail -n 1 "$work/job9.sh")" ;;
esac
job9=$(sbatch --parsable < "$work/job9.sh")
wait_for 300 "end of job $job9" job_gone "$job9"
set -- $(echo "$want" | tr ',' ' ') 41
for t in 0 1 2 3; do
  log=$un/m.csv.hgrvet-batch/slurm-${job9}_$t.out
  n=$(($2 - $1))
  [ "$(head -n 1 "$log")" = "Slurm task SLURM_ARRAY_TASK_ID=$t of 0-3: rows $1-$(($2 - 1)) of 40" ] &&
    [ "$(tail -n 1 "$log")" = "$n rows of 40, 0 already done: $n done, 0 failed" ] ||
    fail "uneven rows, task $t: $(head -n 1 "$log"); $(tail -n 1 "$log")"
  shift
done
cat "$un"/m.csv.hgrvet-batch/slurm-"${job9}"_*.out | awk '$1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ { print $1 }' | sort -n |
  uniq -c | awk '$1 != 1 { bad = 1 } END { exit bad || NR != 40 }' || fail "uneven rows: a row was run twice or not at all"
[ -e "$un/killed" ] || fail "row 15's hgrvet was never killed"
"$bin/hgrvet-batch" "$un/m.csv" --status --log > "$work/log9.csv"
[ "$(awk -F, '$1 == 15 { print $8 " " $10 }' "$work/log9.csv")" = "$(printf '137 status 137; retry 1 of 2\n0 done')" ] ||
  fail "row 15's journal: $(grep '^15,' "$work/log9.csv")"
as_hgrvet_alone "$bin" m.csv 40
"$bin/hgrvet-batch" "$un/m.csv" --status > "$work/status9.log" || fail "--status: $(tail -n 3 "$work/status9.log")"
cd "$src"
echo "test-slurm: 40 rows of 30 and 1 years in 4 tasks cut at rows $want by input bytes; row 15 killed once and retried; every output as hgrvet alone"

awk -v a0="$t0" -v a1="$t1" -v b0="$b0" -v b1="$b1" -v s0="$s0" -v s1="$s1" -v l1="$last1" -v f1="$first1" -v m0="$m0" \
    -v m1="$m1" -v rows=$rows -v cpus=$cpus 'BEGIN {
  alone = (a1 - a0) / rows * 1000; bare = (b1 - b0) / 100 * 1000
  printf "test-slurm: one machine, -j 1: %.2f s for %d rows, %.2f ms a row; hgrvet alone %.2f ms a run: overhead %.2f ms a row\n", a1 - a0, rows, alone, bare, alone - bare
  printf "test-slurm: cluster (%d CPUs, 7 tasks): submission to first output %.2f s, to last output %.2f s, to the job gone from the queue %.2f s\n", cpus, f1 - s0, l1 - s0, s1 - s0
  printf "test-slurm: --only-missing submission to the job gone %.2f s\n", m1 - m0
}'
failed=0
echo "test-slurm: passed"
