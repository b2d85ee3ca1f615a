#!/usr/bin/env bash
# Run hgrvet on the example data in a scratch folder with the scripted answers,
# then show the head and tail of the output file.
set -uo pipefail
bin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(dirname "$bin")/demo-run
rm -rf "$work" && mkdir -p "$work"
if [ ! -f "$here/COEFHGRV.DAT" ]; then
  echo "(the example data is not there yet: running the program's start-up and ending alone)"
  "$bin" </dev/null; echo "exit status $?"; exit 0
fi
cp "$here/COEFHGRV.DAT" "$here/daily.txt" "$work/"
cd "$work"
"$bin" <"$here/answers.txt"; status=$?
echo "---- exit status $status; head and tail of $(sed -n 3p "$here/answers.txt"):"
out=$(sed -n 3p "$here/answers.txt")
head -n 5 "$out"; echo "..."; tail -n 3 "$out"
exit $status
