# Sourced by the batch's shell tests (and scripts/test-slurm.sh); each caller
# defines fail MESSAGE.

# hgrvet_alone BIN_DIR MANIFEST ROW FOLDER: runs hgrvet by itself for data
# row ROW of MANIFEST (station, input, output; names relative to the current
# folder, coefficients COEFHGRV.DAT there) in FOLDER, made for it; its output
# is FOLDER/out.txt, and the row's output cell is left in $out.
hgrvet_alone() {
  line=$(sed -n "$(($3 + 1))p" "$2")
  st=$(echo "$line" | cut -d, -f1) in=$(echo "$line" | cut -d, -f2) out=$(echo "$line" | cut -d, -f3)
  mkdir -p "$4" && cp "$in" "$4/in.txt" && cp COEFHGRV.DAT "$4/"
  (cd "$4" && printf '%s\nin.txt\nout.txt\n' "$st" | "$1/hgrvet" > /dev/null 2>&1) || true
}

# as_hgrvet_alone BIN_DIR MANIFEST ROWS: hgrvet_alone for each of the first
# ROWS data rows of MANIFEST, in alone/ROW, failing on the first row whose
# output differs from the one the manifest names.
as_hgrvet_alone() {
  for r in $(seq 1 "$3"); do
    hgrvet_alone "$1" "$2" "$r" "alone/$r"
    cmp -s "alone/$r/out.txt" "$out" || fail "row $r differs from hgrvet alone"
  done
}

# years NAME FIRST LAST FILE: a daily input of those years from daily.txt in
# the current folder, each day the example's (1991's lines for a common
# year, 1992's for a leap year).
years() {
  {
    echo "$1"; sed -n 2p daily.txt; echo "1500.0 $2 $3"
    y=$2
    while [ "$y" -le "$3" ]; do
      if [ $((y % 4)) -eq 0 ] && { [ $((y % 100)) -ne 0 ] || [ $((y % 400)) -eq 0 ]; }; then
        sed -n '369,734p' daily.txt | sed "s/^1992 /$y /"
      else
        sed -n '4,368p' daily.txt | sed "s/^1991 /$y /"
      fi
      y=$((y + 1))
    done
  } > "$4"
}

# uneven_job BIN_DIR: in the current folder (holding daily.txt and
# COEFHGRV.DAT), m.csv of 40 rows, the first ten of 30 years (long.txt), the
# rest of one year (short.txt), outputs out/rowN.txt; and stand-in, hgrvet
# but for row 15's input (killed.txt), whose hgrvet kills itself the first
# time it runs (leaving the file killed).
uneven_job() {
  years "LONG STATION" 1971 2000 long.txt
  years "SHORT STATION" 1999 1999 short.txt
  years "KILLED ONCE" 1999 1999 killed.txt
  mkdir -p out
  {
    echo "station,input,output"
    for r in $(seq 1 40); do
      input=short.txt
      [ "$r" -le 10 ] && input=long.txt
      [ "$r" -eq 15 ] && input=killed.txt
      echo "$(( (r - 1) % 15 + 1 )),$input,out/row$r.txt"
    done
  } > m.csv
  cat > stand-in <<EOS
#!/bin/sh
if [ "\$(head -n 1 in.txt)" = "KILLED ONCE" ] && [ ! -e "$(pwd)/killed" ]; then
  : > "$(pwd)/killed"
  kill -9 \$\$
fi
exec "$1/hgrvet"
EOS
  chmod +x stand-in
}

# cut_by_bytes TASKS < SIZES: the first row of each task's slice, "1,4,7,10",
# reckoned here from each row's input bytes (a line each; inputs of more than
# one size, which the batch cuts by bytes): each slice in turn
# takes the bytes still to share over the tasks left, a row taken while at
# least half of it lies inside that share, every slice a row at least while
# there are rows for every task left.
cut_by_bytes() {
  awk -v tasks="$1" '{ w[NR] = $1; left += $1 } END {
    next_row = 1
    for (t = 0; t < tasks; t++) {
      starts = starts (t ? "," : "") next_row
      if (t == tasks - 1) break
      share = left / (tasks - t); taken = 0
      while (next_row <= NR) {
        if (taken > 0 && (NR - next_row + 1 <= tasks - t - 1 || 2 * (share - taken) < w[next_row])) break
        taken += w[next_row]; next_row++
      }
      left -= taken
    }
    print starts
  }'
}
