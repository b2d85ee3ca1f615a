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
#  7. A coefficient block changed: station 7's January value edited in the
#     coefficient file; --status names that station's 20 rows stale and no
#     other, the resubmitted script runs just those, each output equal to
#     hgrvet alone's and changed, every other output the same file.
#  8. Two arrays of the same script at once, the first holding three rows
#     while the second runs: every row done once (the journal), the held rows
#     counted as locked, not failed, --status exit 3 while they are held.
#  9. A crashed node: slurmd, the running tasks' step daemons, hgrvet-batch
#     and hgrvet killed outright, slurmd started again. The lost locks are
#     shown lost and cleared with --unlock, Slurm requeues the tasks (their
#     requeue finishes them), a resubmission runs what is left, every row is
#     done once among the runs, the killed runs' working folders are removed.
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
AuthInfo=socket=$socket,cred_expire=10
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
# id goes beside hgrvet's. Each tag is held once, until its file "held TAG"
# is removed: a row run again after that runs as any other.
cat > "$work/held-hgrvet" <<EOS
#!/bin/sh
name=\$(head -n 1 in.txt)
case "\$name" in
  HELD*)
    tag=\$(echo "\$name" | sed 's/HELD //; s/ *\$//')
    if [ ! -e "$work/held \$tag" ]; then
      mv in.txt whole-in.txt && mkfifo in.txt release
      { head -n 200 whole-in.txt; read go < release; tail -n +201 whole-in.txt; } > in.txt &
      echo "\$! \$\$ \$(pwd)" > "$work/held \$tag"
    fi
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

# --- 8. A station's coefficient block changed after a run ------------------
# Station 7's block (HIGH PLAINS, lines 19 to 21 of COEFHGRV.DAT: a name line
# and two lines of twelve monthly coefficients) gets another January value.
# Only the rows of station 7 are stale: the file's other blocks are as they
# were, so their rows stay done though the file itself changed.
rows_of_station() { awk -F, -v s="$1" 'NR > 1 && $1 == s { print NR - 1 }' "$jobs/m.csv"; }
block_rows=$(rows_of_station 7)
[ "$(echo "$block_rows" | wc -l)" -eq 20 ] || fail "station 7 has not 20 rows: $block_rows"
sed -n 19p "$jobs/COEFHGRV.DAT" | grep -q '^HIGH PLAINS' && sed -n 20p "$jobs/COEFHGRV.DAT" | grep -q '^1\.060 ' ||
  fail "station 7's block is not at lines 19 to 21 of COEFHGRV.DAT"
mkdir "$work/before8"
for r in $block_rows; do cp "$jobs/out/row$r.txt" "$work/before8/"; done
others() { stamps | grep -v -E " $jobs/out/row($(echo $block_rows | tr ' ' '|'))\.txt\$"; }
before=$(others)
sed '20s/^1\.060 /1.160 /' "$jobs/COEFHGRV.DAT" > "$work/coef8" && cp "$work/coef8" "$jobs/COEFHGRV.DAT"
status=0
"$bin/hgrvet-batch" "$jobs/m.csv" --status > "$work/status8.log" || status=$?
[ $status -eq 1 ] || fail "--status with a changed block ended with $status"
[ "$(awk '$4 == "stale" { print $1 }' "$work/status8.log")" = "$block_rows" ] &&
  [ "$(grep -c "  stale         0  station 7's block of $jobs/COEFHGRV.DAT changed since the output was made$" "$work/status8.log")" -eq 20 ] &&
  [ "$(tail -n 1 "$work/status8.log")" = "$rows rows: 280 done, 20 stale, 0 failed, 0 not run, 0 locked" ] ||
  fail "a changed block: $(grep -v '  done  ' "$work/status8.log")"
"$bin/hgrvet-batch" --sbatch 7 "$jobs/m.csv" > "$work/job10.sh"
job10=$(sbatch --parsable < "$work/job10.sh")
wait_for 300 "end of job $job10" job_gone "$job10"
ran=$(cat "$state"/slurm-"${job10}"_*.out | awk '$1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ { print $1 }' | sort -n)
[ "$ran" = "$block_rows" ] || fail "after a changed block the tasks ran rows $(echo $ran), not station 7's"
cd "$jobs"
for r in $block_rows; do
  hgrvet_alone "$bin" m.csv "$r" "$work/alone8/$r"
  cmp -s "$work/alone8/$r/out.txt" "out/row$r.txt" || fail "row $r after the changed block differs from hgrvet alone"
  cmp -s "$work/before8/row$r.txt" "out/row$r.txt" && fail "row $r's output is the same with the changed block"
done
cd "$src"
[ "$(others)" = "$before" ] || fail "a row of another station was written again after station 7's block changed"
"$bin/hgrvet-batch" "$jobs/m.csv" --status > "$work/status8b.log" || fail "--status: $(tail -n 3 "$work/status8b.log")"
# The reference made again from the changed block, for the checks below.
"$bin/hgrvet-batch" "$jobs/alone.csv" -j 1 --only-missing > "$work/alone8.log" || fail "$(cat "$work/alone8.log")"
[ "$(tail -n 1 "$work/alone8.log")" = "20 rows of $rows, 280 already done: 20 done, 0 failed" ] ||
  fail "the one-machine batch after the changed block: $(tail -n 1 "$work/alone8.log")"
same_as_alone
echo "test-slurm: station 7's block changed: its 20 rows stale and run again on the cluster, as hgrvet alone; no other row touched"

# The state of every task of a job that Slurm still holds ("TASK STATE
# EXIT:SIGNAL", one a line), and the journal's lines of the runs of the jobs
# named.
task_states() {
  scontrol -o show job "$1" 2>/dev/null |
    sed -n 's/.*ArrayTaskId=\([0-9]*\) .*JobState=\([A-Z_]*\) .*ExitCode=\([0-9:]*\) .*/\1 \2 \3/p' | sort -n
}
journal_of() {  # journal_of JOB...: the rows each run of those jobs did, a row a line
  "$bin/hgrvet-batch" "$jobs/m.csv" --status --log |
    awk -F, -v jobs=" $* " 'NR > 1 { split($NF, t, "_"); if (index(jobs, " " t[1] " ") && $10 == "done") print $1 }' | sort -n
}
every_row_once() {  # every_row_once ROWS_DONE: each of the manifest's rows exactly once
  [ "$1" = "$(seq 1 $rows)" ] || fail "$2: rows done not once each: $(echo "$1" | uniq -c | awk '$1 != 1 { print $2 " " $1 " times" }' | head -n 5)"
}
# hold TAG: waits for the held row of TAG to be under way; its feeder's and
# hgrvet's ids go to the helpers, its folder's release FIFO to $release_TAG.
hold() {
  wait_for 120 "hgrvet under way in the row held $1" held "$1"
  helpers+=("$feeder" "$hgrvet")
  eval "release_$1=\$folder/release"
}
release() { timeout 20 sh -c 'echo go > "$1"' - "$1" || fail "the held row of $1 could not be released"; }
running_only() {  # running_only JOB N: N of the job's tasks running, none waiting
  [ "$(squeue -h -r -j "$1" -o %T 2>/dev/null | sort | uniq -c | awk '{ print $2 " " $1 }')" = "RUNNING $2" ]
}

# --- 9. Two arrays of one manifest at once -----------------------------------
# The same script submitted twice. The first array's tasks 0, 3 and 6 are
# held in rows 20, 150 and 280 when the second is submitted, so the second
# finds those rows locked by a run that is alive, and runs the rest of those
# slices; released, the first finds them done. Each row is done once, the
# rows held by the other are counted as locked, not failed, and no task fails.
rm -f "$work/held "* "$jobs"/out/*
"$bin/hgrvet-batch" --sbatch 7 "$jobs/m.csv" --hgrvet "$work/held-hgrvet" > "$work/job11.sh"
job11=$(sbatch --parsable < "$work/job11.sh")
hold CANCELLED; hold KILLED; hold LOST
wait_for 120 "job $job11 down to its three held tasks" running_only "$job11" 3
job12=$(sbatch --parsable < "$work/job11.sh")
wait_for 300 "end of job $job12" job_gone "$job12"
status=0
"$bin/hgrvet-batch" "$jobs/m.csv" --status > "$work/status9.log" || status=$?
[ $status -eq 3 ] && [ "$(tail -n 1 "$work/status9.log")" = "$rows rows: 297 done, 0 stale, 0 failed, 0 not run, 3 locked" ] ||
  fail "--status while the first array holds 3 rows ended with $status: $(tail -n 1 "$work/status9.log")"
for t in 0 3 6; do
  tail -n 1 "$state/slurm-${job12}_$t.out" | grep -Eqx "[0-9]+ rows of $rows, [0-9]+ already done: [0-9]+ done, 0 failed, 1 locked by another run" ||
    fail "the second array's task $t: $(tail -n 1 "$state/slurm-${job12}_$t.out")"
done
release "$release_CANCELLED"; release "$release_KILLED"; release "$release_LOST"
wait_for 300 "end of job $job11" job_gone "$job11"
# A task whose only rows not done are held by the other array ends with
# hgrvet-batch's status 3, which the job script maps to success: every task
# of both arrays must end COMPLETED.
for j in "$job11" "$job12"; do
  [ "$(task_states "$j" | wc -l)" -eq 7 ] || fail "job $j: Slurm shows $(task_states "$j" | wc -l) tasks, not 7"
  while read -r t st code; do
    [ "$st" = COMPLETED ] || fail "job $j task $t ended $st ($code): $(tail -n 1 "$state/slurm-${j}_$t.out")"
  done < <(task_states "$j")
done
every_row_once "$(journal_of "$job11" "$job12")" "two arrays at once"
[ -z "$(find "$jobs/out" -type f ! -name 'row*.txt')" ] || fail "partial files in out: $(ls "$jobs/out")"
same_as_alone
"$bin/hgrvet-batch" "$jobs/m.csv" --status > "$work/status9b.log" || fail "--status: $(tail -n 3 "$work/status9b.log")"
echo "test-slurm: two arrays at once: every row done once, the rows the other held counted as locked, every task COMPLETED"

# --- 10. A crashed node ------------------------------------------------------
# While tasks 0, 3 and 6 run (held in rows 20, 150 and 280), slurmd, those
# tasks' step daemons, their hgrvet-batch and hgrvet are killed outright, as a
# crash of the node would end them; slurmd is started again. The locks they
# left show as lost and are cleared with --unlock; Slurm ends the node's
# tasks (or requeues them: the held rows then run as any other), and the
# script submitted again finishes every row, each done once among the runs.
rm -f "$work/held "* "$jobs"/out/*
job13=$(sbatch --parsable < "$work/job11.sh")
hold CANCELLED; hold KILLED; hold LOST
wait_for 120 "job $job13 down to its three held tasks" running_only "$job13" 3
held_at=$(date +%s)
crashed=("${pids[2]}")
rows_held=()
for f in "$work/held "*; do
  read -r feeder hgrvet folder < "$f"
  rows_held+=("$hgrvet" "$feeder")
  # hgrvet's parents up to the task's step daemon (hgrvet-batch, and the job
  # script's shell if hgrvet-batch did not replace it), the step daemon first:
  # killed from the top down, no hgrvet-batch sees its hgrvet end.
  up=() p=$hgrvet
  for _ in 1 2 3; do
    p=$(ps -o ppid= -p "$p" | tr -d ' ')
    [ -n "$p" ] && [ "$p" -gt 1 ] || break
    up=("$p" "${up[@]}")
    [ "$(ps -o comm= -p "$p")" = slurmstepd ] && break
  done
  [ "$(ps -o comm= -p "${up[0]}")" = slurmstepd ] || fail "no step daemon above hgrvet $hgrvet of $f"
  crashed+=("${up[@]}")
done
crashed+=("${rows_held[@]}")
kill -9 "${crashed[@]}"
wait "${pids[2]}" 2>/dev/null || true
all_gone() { for p in "$@"; do ! kill -0 "$p" 2>/dev/null || return 1; done; }
wait_for 20 "end of the crashed node's processes" all_gone "${crashed[@]}"
# The stand-in's own files in the held rows' working folders, which the batch
# (rightly) leaves, as it removes only the files it knows.
for f in "$work/held "*; do
  read -r feeder hgrvet folder < "$f"
  rm -f "$folder/whole-in.txt" "$folder/release"
done
# Each killed run's working folder, named in its record in the state folder.
lost_roots=$(sed -n 's/^root=//p' "$state"/work-*.run)
[ "$(echo "$lost_roots" | wc -l)" -eq 3 ] || fail "the 3 killed runs left $(echo "$lost_roots" | wc -l) work records"
status=0
"$bin/hgrvet-batch" "$jobs/m.csv" --status > "$work/status10.log" || status=$?
[ $status -eq 1 ] && [ "$(grep -c 'not run       0  no output file; locked by process .* (lost since .*: no such process; the next run takes it over)$' "$work/status10.log")" -eq 3 ] ||
  fail "--status after the crash ended with $status: $(grep -v '  done  ' "$work/status10.log")"
[ "$(tail -n 1 "$work/status10.log" | sed -n 's/^300 rows: \([0-9]*\) done, 0 stale, 0 failed, \([0-9]*\) not run, 0 locked$/\1 \2/p')" != "" ] ||
  fail "--status after the crash: $(tail -n 1 "$work/status10.log")"
[ "$("$bin/hgrvet-batch" "$jobs/m.csv" --unlock 1-$rows | tail -n 1)" = "3 locks cleared" ] || fail "--unlock did not clear the 3 lost locks"
[ -z "$(find "$state" -name 'row-*.lock')" ] || fail "locks left after --unlock: $(ls "$state"/row-*.lock)"
# slurmctld takes a batch task that its node no longer reports for lost only
# once the task is older than BatchStartTimeout and MessageTimeout (10 s
# each by default), when the node registers: slurmd comes back after 25 s.
while [ "$(date +%s)" -lt $((held_at + 25)) ]; do sleep 1; done
slurmd -D -f "$SLURM_CONF" -N "$host" </dev/null >>"$work/slurmd.log" 2>&1 &
pids[2]=$!
c0=$(date +%s.%N)
no_task_running() { ! squeue -h -r -j "$1" -o %T 2>/dev/null | grep -q -E '^(RUNNING|COMPLETING)$'; }
wait_for 60 "end of the crashed node's tasks" no_task_running "$job13"
c1=$(date +%s.%N)
seen=$(task_states "$job13" | awk '{ print $2 }' | sort | uniq -c | awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2 }')
r0=$(date +%s.%N)
if squeue -h -r -j "$job13" -o %T 2>/dev/null | grep -q PENDING; then
  wait_for 300 "end of the requeued job $job13" job_gone "$job13"
fi
r1=$(date +%s.%N)
wait_for 60 "node back" sh -c "sinfo -h -n '$host' -o %T 2>/dev/null | grep -Eqx 'idle|mixed|allocated'"
"$bin/hgrvet-batch" --sbatch 7 "$jobs/m.csv" > "$work/job14.sh"
job14=$(sbatch --parsable < "$work/job14.sh")
wait_for 300 "end of job $job14" job_gone "$job14"
every_row_once "$(journal_of "$job13" "$job14")" "a crashed node"
[ -z "$(find "$jobs/out" -type f ! -name 'row*.txt')" ] || fail "partial files in out: $(ls "$jobs/out")"
[ -z "$(find "$state" -maxdepth 1 -name 'work-*.run')" ] || fail "the crashed runs' work records are left: $(ls "$state")"
for root in $lost_roots; do [ ! -e "$root" ] || fail "the crashed runs' work folder $root is left"; done
same_as_alone
"$bin/hgrvet-batch" "$jobs/m.csv" --status > "$work/status10b.log" || fail "--status: $(tail -n 3 "$work/status10b.log")"
echo "test-slurm: a crashed node: its 3 locks shown lost and cleared with --unlock; Slurm ended its tasks in $(awk -v a="$c0" -v b="$c1" 'BEGIN { printf "%.1f", b - a }') s ($seen), its requeue took $(awk -v a="$r0" -v b="$r1" 'BEGIN { printf "%.1f", b - a }') s; a resubmission finished every row, each done once"

awk -v a0="$t0" -v a1="$t1" -v b0="$b0" -v b1="$b1" -v s0="$s0" -v s1="$s1" -v l1="$last1" -v f1="$first1" -v m0="$m0" \
    -v m1="$m1" -v rows=$rows -v cpus=$cpus 'BEGIN {
  alone = (a1 - a0) / rows * 1000; bare = (b1 - b0) / 100 * 1000
  printf "test-slurm: one machine, -j 1: %.2f s for %d rows, %.2f ms a row; hgrvet alone %.2f ms a run: overhead %.2f ms a row\n", a1 - a0, rows, alone, bare, alone - bare
  printf "test-slurm: cluster (%d CPUs, 7 tasks): submission to first output %.2f s, to last output %.2f s, to the job gone from the queue %.2f s\n", cpus, f1 - s0, l1 - s0, s1 - s0
  printf "test-slurm: --only-missing submission to the job gone %.2f s\n", m1 - m0
}'
failed=0
echo "test-slurm: passed"
