# Sourced by the batch's shell tests: as_hgrvet_alone BIN_DIR MANIFEST ROWS
# runs hgrvet by itself for each of the first ROWS data rows of MANIFEST
# (station, input, output; names relative to the current folder, coefficients
# COEFHGRV.DAT there) in a folder of its own under alone/, and fails naming
# the first row whose output differs from the one the manifest names.
as_hgrvet_alone() {
  for r in $(seq 1 "$3"); do
    line=$(sed -n "$((r + 1))p" "$2")
    st=$(echo "$line" | cut -d, -f1) in=$(echo "$line" | cut -d, -f2) out=$(echo "$line" | cut -d, -f3)
    mkdir -p "alone/$r" && cp "$in" "alone/$r/in.txt" && cp COEFHGRV.DAT "alone/$r/"
    (cd "alone/$r" && printf '%s\nin.txt\nout.txt\n' "$st" | "$1/hgrvet" > /dev/null 2>&1) || true
    cmp -s "alone/$r/out.txt" "$out" || fail "row $r differs from hgrvet alone"
  done
}
