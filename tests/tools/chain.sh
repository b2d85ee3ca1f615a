#!/bin/sh
# The companion tools end to end, as a user chains them:
#   temperature-only CSV -> hgrvet-convert -> hgrvet-check (clean)
#   -> hgrvet-batch (two rows, the unchanged hgrvet) -> hgrvet-summary,
# and the summary's annual totals, one station at a time and across both,
# against sums of the output lines.
# Usage: chain.sh BIN_DIR SOURCE_DIR SCRATCH_DIR
set -eu
bin=$1 src=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir/out" && cd "$dir"
cp "$src/examples/COEFHGRV.DAT" .
fail() { echo "chain: $*" >&2; exit 1; }

"$bin/hgrvet-convert" "$src/tests/tools/fixtures/temps.csv" --name "NORTH VALLEY TEMPS" --lat 40.5867 \
  --elev 1500ft -o daily.txt > convert.log || fail "convert failed"
grep -q "^Wrote daily.txt: 1991 to 1992, 731 days$" convert.log || fail "convert: $(cat convert.log)"

"$bin/hgrvet-check" daily.txt --coef COEFHGRV.DAT --station 1 > check.log || fail "check: $(cat check.log)"
[ "$(cat check.log)" = "daily.txt: no problems found: hgrvet will read 731 days of NORTH VALLEY TEMPS, 1991 to 1992" ] || fail "check: $(cat check.log)"
# Another station's block: a warning naming the block whose name matches.
if "$bin/hgrvet-check" daily.txt --coef COEFHGRV.DAT --station 3 > check3.log; then fail "check of block 3 passed"; fi
grep -q '^COEFHGRV.DAT:7:1: warning: block 3 is "EAST BENCH (SAMPLE)", which shares no word with the daily file.s station "NORTH VALLEY TEMPS".*block 1 ("NORTH VALLEY (SAMPLE)") shares one: give --station 1$' check3.log || fail "check of block 3: $(cat check3.log)"

printf 'station,input,output\n1,daily.txt,out/station1.txt\n3,daily.txt,out/station3.txt\n' > manifest.csv
# --check judges each row as hgrvet-check does: row 2 gives the station block 3.
if "$bin/hgrvet-batch" manifest.csv --check > batch-check.log; then fail "batch --check passed"; fi
grep -q '^row 2: .*COEFHGRV.DAT:7:1: warning: block 3 is "EAST BENCH (SAMPLE)", which shares no word.*set the row.s station to 1$' batch-check.log ||
  fail "batch --check: $(cat batch-check.log)"
[ "$(grep -c '^row ' batch-check.log)" -eq 1 ] || fail "batch --check: $(cat batch-check.log)"
"$bin/hgrvet-batch" manifest.csv --check --rows 1 > batch-check1.log || fail "batch --check --rows 1: $(cat batch-check1.log)"
[ "$(cat batch-check1.log)" = "1 row of 2 checked: no problems found" ] || fail "batch --check --rows 1: $(cat batch-check1.log)"
[ ! -e out/station1.txt ] || fail "batch --check wrote an output"
"$bin/hgrvet-batch" manifest.csv -j 2 > batch.log || fail "batch: $(cat batch.log)"
[ "$(tail -n 1 batch.log)" = "2 rows: 2 done, 0 failed" ] || fail "batch: $(cat batch.log)"

# The batch output is what hgrvet writes when run by hand.
mkdir by-hand && cp COEFHGRV.DAT daily.txt by-hand/
(cd by-hand && printf '1\ndaily.txt\nresult.txt\n' | "$bin/hgrvet" > /dev/null 2>&1) || fail "hgrvet by hand"
cmp -s by-hand/result.txt out/station1.txt || fail "batch output differs from hgrvet run by hand"

for st in 1 3; do
  out=out/station$st.txt
  [ "$(wc -l < "$out")" -eq 733 ] || fail "$out: $(wc -l < "$out") lines, not 2 + 731"
  "$bin/hgrvet-summary" "$out" --csv "out/station$st.csv" > "summary$st.log" || fail "summary $st"
  # Annual rows of the summary against the sums of the output's daily lines.
  for year in 1991 1992; do
    want=$(awk -v y="$year" 'NR > 2 && $1 == y { n++; e += $5; r += $6; p += $7 }
      END { printf "%s  Year  %5d %9.3f %9.3f %9.2f", y, n, e, r, p }' "$out")
    got=$(grep "^$year  Year" "summary$st.log")
    [ "$got" = "$want" ] || fail "station $st, $year: summary '$got', sums of the lines '$want'"
  done
  [ "$(wc -l < "out/station$st.csv")" -eq 732 ] || fail "out/station$st.csv"
done
# One table across the two stations, from the batch's manifest: each annual
# row against the sums of the output lines.
"$bin/hgrvet-summary" --manifest manifest.csv --csv stations.csv > stations.log || fail "summary across stations"
[ "$(wc -l < stations.csv)" -eq 5 ] || fail "stations.csv: $(cat stations.csv)"
for st in 1 3; do
  for year in 1991 1992; do
    want=$(awk -v y="$year" 'NR > 2 && $1 == y { n++; e += $5; r += $6; p += $7 }
      END { printf "%s,%d,%.3f,%.3f,%.2f", y, n, e, r, p }' "out/station$st.txt")
    label="NORTH VALLEY TEMPS"
    [ "$st" = 1 ] || label="NORTH VALLEY TEMPS [block 3: EAST BENCH (SAMPLE)]"
    got=$(grep -F "$label,out/station$st.txt,$year," stations.csv | cut -d, -f3-)
    [ "$got" = "$want" ] || fail "across stations, station $st, $year: '$got', sums of the lines '$want'"
  done
done
# Different coefficients, different totals.
[ "$(grep '^1991  Year' summary1.log)" != "$(grep '^1991  Year' summary3.log)" ] || fail "stations 1 and 3 agree"
echo "chain: convert, check, batch (2 rows) and summary agree"
