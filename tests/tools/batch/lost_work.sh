#!/bin/sh
# A batch killed by SIGKILL leaves its working folder (copies of the row's
# input, coefficients and output) in the temporary folder, and may leave a
# row's output staged beside it as .hgrvet-*.tmp; the next run on the
# manifest removes both once the killed process is gone, and nothing of
# another run. Every process is stopped by id.
# Usage: lost_work.sh BIN_DIR SOURCE_DIR SCRATCH_DIR
set -eu
bin=$1 src=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir/out" "$dir/tmp" && cd "$dir"
TMPDIR="$dir/tmp" && export TMPDIR
cp "$src/examples/COEFHGRV.DAT" "$src/examples/daily.txt" .
. "$src/tests/tools/batch/helpers.sh"
fail() { echo "lost-work: $*" >&2; exit 1; }

{ echo "SLOW STATION"; tail -n +2 daily.txt; } > slow.txt
printf 'station,input,output\n1,daily.txt,out/row1.txt\n2,slow.txt,out/row2.txt\n3,daily.txt,out/row3.txt\n' > m.csv

# The stand-in: hgrvet itself; for the slow row, once hgrvet has written
# its output, it writes its process id and waits.
cat > held-hgrvet <<EOS
#!/bin/sh
"$bin/hgrvet" "\$@"
st=\$?
if head -n 1 in.txt | grep -q '^SLOW'; then
  echo \$\$ > "$dir/held.pid"
  i=0
  while [ ! -e "$dir/release" ] && [ \$i -lt 600 ]; do sleep 0.1; i=\$((i + 1)); done
fi
exit \$st
EOS
chmod +x held-hgrvet

"$bin/hgrvet-batch" m.csv -j 1 --hgrvet "$dir/held-hgrvet" > first.log &
task=$!
i=0
while [ ! -s held.pid ]; do
  i=$((i + 1)); [ $i -le 200 ] || fail "the slow row never started"
  sleep 0.1
done
kill -9 "$task"
wait "$task" 2>/dev/null || true
kill -9 "$(cat held.pid)"

# What the killed run left: its working folder, named in the state folder.
run=$(ls m.csv.hgrvet-batch/work-*.run) || fail "no working folder named in the state folder"
grep -q "^pid=$task$" "$run" || fail "the run file: $(cat "$run")"
root=$(sed -n 's/^root=//p' "$run")
case "$root" in "$dir"/tmp/hgrvet-batch-*) ;; *) fail "the working folder: $root";; esac
[ -s "$root/row-2/in.txt" ] && [ -s "$root/row-2/out.txt" ] || fail "the working folder holds: $(ls -R "$root")"
# A kill between the staging of row 2's output and its rename leaves its
# bytes beside the output, a kill while writing it the first part of them:
# planted here as such a kill leaves them. A third is another run's
# temporary file (other bytes), and stays.
cp "$root/row-2/out.txt" out/.hgrvet-0000aaaa.tmp
head -c 1000 "$root/row-2/out.txt" > out/.hgrvet-0000bbbb.tmp
echo "another run's text" > out/.hgrvet-0000cccc.tmp

# The next run on the manifest removes what the killed one left.
"$bin/hgrvet-batch" m.csv --only-missing > second.log || fail "the resume: $(cat second.log)"
[ ! -e "$root" ] || fail "the working folder is still there: $(ls -R "$root")"
[ -z "$(ls m.csv.hgrvet-batch | grep '^work-')" ] || fail "the state folder holds: $(ls m.csv.hgrvet-batch)"
[ -z "$(ls "$dir/tmp")" ] || fail "the temporary folder holds: $(ls "$dir/tmp")"
[ "$(ls -A out)" = "$(printf '.hgrvet-0000cccc.tmp\nrow1.txt\nrow2.txt\nrow3.txt')" ] || fail "out holds: $(ls -A out)"
[ "$(cat out/.hgrvet-0000cccc.tmp)" = "another run's text" ] || fail "another run's file changed"
# Every row's output as hgrvet alone writes it.
as_hgrvet_alone "$bin" m.csv 3
echo "lost-work: ok"
