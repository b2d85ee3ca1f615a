#!/bin/bash
# The companion programs under a file-size limit, as `ulimit -f` sets it (the
# file-size signal left at its default action, which would end the process
# midway through a file): each one reports the failed write, exits 1 and
# leaves no file, neither the target nor a temporary one.
# Usage: file_limit.sh BIN_DIR SOURCE_DIR SCRATCH_DIR
set -u
bin=$1 src=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
cp "$src/tests/tools/fixtures/temps.csv" "$src/tests/tools/calibrate/data/network_2019_2020_clean.csv" .
station=(--name "LIMIT TEST (SAMPLE)" --lat 40.5867 --elev 1500ft)
failed=0

# One program run under a limit of 8 KiB; every file it writes is larger.
check() {
  local what=$1 target=$2
  shift 2
  (trap - XFSZ; ulimit -f 8; exec "$@") > out.log 2> err.log
  local status=$?
  local left
  left=$(ls -A | grep -v -x -e temps.csv -e network_2019_2020_clean.csv -e out.log -e err.log)
  if [ "$status" -ne 1 ]; then
    echo "$what: status $status, expected 1: $(cat err.log)"; failed=1
  elif ! grep -q "File too large" err.log; then
    echo "$what: the message does not name the failed write: $(cat err.log)"; failed=1
  elif ! grep -q -F "$target" err.log; then
    echo "$what: the message does not name $target: $(cat err.log)"; failed=1
  elif [ -n "$left" ]; then
    echo "$what: files left: $left"; failed=1
  else
    echo "$what: $(head -n 1 err.log)"
  fi
  rm -f out.log err.log
}

check hgrvet-convert daily.txt "$bin/hgrvet-convert" temps.csv "${station[@]}" -o daily.txt
check hgrvet-calibrate NET.DAT "$bin/hgrvet-calibrate" "${station[@]}" --fill 5 --export-daily NET.DAT \
  network_2019_2020_clean.csv
exit $failed
