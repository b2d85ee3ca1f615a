#!/usr/bin/env bash
# The demo: run hgrvet on the example data in a scratch folder beside the
# program, with the scripted answers of answers.txt, show the dialogue and the
# head and tail of the result, and name the folder and the result file.
#
#   examples/run-demo.sh BUILD/hgrvet
set -uo pipefail
bin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(dirname "$bin")/demo-run
shown=$(realpath --relative-to=. "$work")
out=$(sed -n 3p "$here/answers.txt")
rm -rf "$work" && mkdir -p "$work"
cp "$here/COEFHGRV.DAT" "$here/daily.txt" "$work/"
echo "== hgrvet in $shown/ with the answers of examples/answers.txt (station 1, daily.txt, $out)"
echo
(cd "$work" && "$bin" <"$here/answers.txt")
status=$?
echo
if [ ! -f "$work/$out" ]; then
  echo "== hgrvet ended with exit status $status and wrote no $out"
  exit 1
fi
echo "== head and tail of $out ($(wc -l <"$work/$out") lines):"
head -n 5 "$work/$out"
echo "..."
tail -n 3 "$work/$out"
echo
echo "Exit status $status. The run's files are in $shown/."
echo "Result file: $shown/$out"
exit $status
