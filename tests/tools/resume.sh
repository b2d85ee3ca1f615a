#!/bin/sh
# hgrvet-batch stopped half way, and taken up again:
#   1. one hgrvet run killed: the task goes on, the row is failed (status 137)
#      and has no output;
#   2. the whole task killed: the rows done before stay, the row it was
#      running has no output and its lock names a process that has gone;
# then --status reports what is left, and two --only-missing runs at once
# share the rest: neither runs a row the other holds or has done. Every
# output equals a batch run in one go. Every process is stopped by id.
# Usage: resume.sh BIN_DIR SOURCE_DIR SCRATCH_DIR
set -eu
bin=$1 src=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir/out" "$dir/whole" && cd "$dir"
cp "$src/examples/COEFHGRV.DAT" "$src/examples/daily.txt" .
fail() { echo "resume: $*" >&2; exit 1; }

# Row 4's input has a station name that the stand-in for hgrvet holds back.
{ echo "SLOW STATION"; tail -n +2 daily.txt; } > slow.txt
{
  echo "station,input,output"
  for r in 1 2 3; do echo "1,daily.txt,out/row$r.txt"; done
  echo "2,slow.txt,out/row4.txt"
  for r in 5 6; do echo "3,daily.txt,out/row$r.txt"; done
} > m.csv
sed 's|out/|whole/|' m.csv > whole.csv
"$bin/hgrvet-batch" whole.csv -j 2 > whole.log || fail "the batch in one go: $(cat whole.log)"

# The stand-in: hgrvet itself, but for the slow row it first writes its
# process id and waits.
cat > held-hgrvet <<EOS
#!/bin/sh
if head -n 1 in.txt | grep -q '^SLOW'; then
  echo \$\$ > "$dir/held.pid"
  i=0
  while [ ! -e "$dir/release" ] && [ \$i -lt 600 ]; do sleep 0.1; i=\$((i + 1)); done
fi
exec "$bin/hgrvet" "\$@"
EOS
chmod +x held-hgrvet

wait_for_held() {
  i=0
  while [ ! -s held.pid ]; do
    i=$((i + 1)); [ $i -le 200 ] || fail "the slow row never started"
    sleep 0.1
  done
}

# 1. The held hgrvet killed: the task records the failure and goes on.
"$bin/hgrvet-batch" m.csv -j 1 --hgrvet "$dir/held-hgrvet" > first.log &
task=$!
wait_for_held
kill -9 "$(cat held.pid)"
status=0; wait "$task" || status=$?
[ "$status" -eq 1 ] || fail "the task ended with $status: $(cat first.log)"
grep -q "^   4     5        2  status 137     0  stopped by signal 9 before it wrote a diagnostic$" first.log || fail "row 4: $(cat first.log)"
[ "$(tail -n 1 first.log)" = "6 rows: 5 done, 1 failed" ] || fail "$(cat first.log)"
[ ! -e out/row4.txt ] || fail "the killed run left an output"
"$bin/hgrvet-batch" m.csv --status > status1.log && fail "--status is 0 with a row failed"
grep -q "^   4     5        2  failed        0  status 137: " status1.log || fail "$(cat status1.log)"
# The journal: row 4's hgrvet ended by signal 9 (status 137).
"$bin/hgrvet-batch" m.csv --status --log --rows 4 > log1.csv
grep -q "^4,5,2,out/row4.txt,[0-9T:.Z-]*,[0-9.]*,[0-9.]*,137,9,status 137,[^,]*,[0-9]*,$" log1.csv || fail "journal: $(cat log1.csv)"

# 2. The whole task killed while it runs row 4: rows 1 to 3 stay done.
rm -f held.pid out/row4.txt out/row5.txt out/row6.txt
"$bin/hgrvet-batch" m.csv -j 1 --only-missing --hgrvet "$dir/held-hgrvet" > second.log &
task=$!
wait_for_held
kill -9 "$task"
wait "$task" 2>/dev/null || true
kill -9 "$(cat held.pid)"
lock=m.csv.hgrvet-batch/row-4.lock
grep -q "^pid=$task$" "$lock" || fail "the killed task's lock: $(cat "$lock" 2>&1)"
[ "$(ls out)" = "$(printf 'row1.txt\nrow2.txt\nrow3.txt')" ] || fail "out holds: $(ls out)"
"$bin/hgrvet-batch" m.csv --status > status2.log && fail "--status is 0 with rows left"
[ "$(tail -n 1 status2.log)" = "6 rows: 3 done, 0 stale, 1 failed, 2 not run, 0 locked" ] || fail "$(cat status2.log)"
# The killed task's lock is named lost: its process is gone.
grep -q "^   4     5        2  failed        0  .*; locked by process $task on .* (lost since .*: no such process; the next run takes it over)$" status2.log ||
  fail "the lost lock: $(cat status2.log)"

# 3. The rest, by two runs at once. Run A takes the killed task's lock of row 4
# over and is held there; run B, meanwhile, finds row 4 locked and does rows 5
# and 6; when A goes on, it finds them done and leaves them.
rm -f held.pid
"$bin/hgrvet-batch" m.csv --only-missing -j 1 --hgrvet "$dir/held-hgrvet" > rest-a.log &
task=$!
wait_for_held
status=0; "$bin/hgrvet-batch" m.csv --only-missing -j 1 > rest-b.log || status=$?
# A row held by another run is neither done nor failed: its own count and exit status 3.
[ $status -eq 3 ] || fail "run B ended with $status: $(cat rest-b.log)"
grep -q "^   4     5        2  locked        0  locked by process $task on .*, which is running it$" rest-b.log || fail "run B: $(cat rest-b.log)"
[ "$(tail -n 1 rest-b.log)" = "3 rows of 6, 3 already done: 2 done, 0 failed, 1 locked by another run" ] || fail "run B: $(cat rest-b.log)"
status=0; "$bin/hgrvet-batch" m.csv --status > status-b.log || status=$?
[ $status -eq 3 ] || fail "--status while A holds row 4 ended with $status: $(cat status-b.log)"
grep -q "^   4     5        2  locked        0  locked by process $task on .* (alive)$" status-b.log || fail "$(cat status-b.log)"
stamps=$(ls -l --time-style=+%s.%N out/row5.txt out/row6.txt)
touch release
wait "$task" || fail "run A: $(cat rest-a.log)"
[ "$(tail -n 1 rest-a.log)" = "3 rows of 6, 3 already done: 3 done, 0 failed" ] || fail "run A: $(cat rest-a.log)"
[ "$(ls -l --time-style=+%s.%N out/row5.txt out/row6.txt)" = "$stamps" ] || fail "run A wrote rows 5 and 6 again"
[ "$(grep -c '^   [56]     [67]        3  was done    731  out/row[56].txt$' rest-a.log)" -eq 2 ] || fail "run A: $(cat rest-a.log)"
[ ! -e "$lock" ] || fail "the lock is still there"
"$bin/hgrvet-batch" m.csv --status > status3.log || fail "--status after the rest: $(cat status3.log)"
for r in 1 2 3 4 5 6; do
  cmp -s "out/row$r.txt" "whole/row$r.txt" || fail "row $r differs from the batch run in one go"
done
echo "resume: a killed run and a killed task, then two --only-missing runs at once: 6 rows as in one go"
