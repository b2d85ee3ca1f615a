#!/bin/sh
# hgrvet-batch under an open-file limit below what hgrvet holds at once: each
# row says so and names the mend, and the output is not written.
# Usage: file_limit.sh BIN_DIR SOURCE_DIR SCRATCH_DIR
set -eu
bin=$1 src=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
cp "$src/examples/COEFHGRV.DAT" "$src/examples/daily.txt" .
fail() { echo "file-limit: $*" >&2; exit 1; }
printf 'station,input,output\n1,daily.txt,o1.txt\n' > m.csv
status=0
(ulimit -n 5 && exec "$bin/hgrvet-batch" m.csv -j 1) > low.log 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "status $status: $(cat low.log)"
grep -q "^   1     2        1  status 12     0  .*Too many open files.*; hgrvet holds six files at once: raise the open-file limit (ulimit -n 64)$" low.log ||
  fail "$(cat low.log)"
[ ! -e o1.txt ] || fail "an output was written"
# Raised, the row runs.
(ulimit -n 64 && exec "$bin/hgrvet-batch" m.csv -j 1) > raised.log 2>&1 || fail "$(cat raised.log)"
[ -s o1.txt ] || fail "no output after the limit was raised"
echo "file-limit: ok"
