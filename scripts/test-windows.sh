#!/usr/bin/env bash
# Build the Windows preset and run its tests under wine: the unit tests
# (build/windows/tests/hgrvet_unit_tests.exe), the companion programs' kit's,
# the calibration tool's and the other companion tools' (tests/kit/hgrvet_kit_tests.exe,
# tests/tools/calibrate/hgrvet_calibrate_tests.exe, tests/tools/hgrvet_tools_tests.exe), the table of
# names in any language through the companion .exe files (tests/tools/windows_names.py, a console among them), the
# manifest and version resource of every .exe (tests/tools/windows_resources.py) and the
# end-to-end suite with build/windows/hgrvet.exe as the program. One persistent wineserver serves
# the whole suite; its prefix lives in build/windows/wineprefix (the first
# start creates it, which takes half a minute). Installs nothing: CI runs
# scripts/ensure-windows-tools.sh first. Exits non-zero when anything fails.
#
# Environment: JOBS (parallel build jobs, default 8), WINE and WINESERVER
# (the commands, found by default), HGRVET_WINE_TIMEOUT (seconds one test
# program may run, default 600), HGRVET_E2E_RUNNER (the end-to-end runner,
# default tests/e2e/run.sh), WERROR (ON makes warnings errors, as CI does).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build/windows
jobs=${JOBS:-8}
timeout_s=${HGRVET_WINE_TIMEOUT:-600}
suite_start=$(date +%s.%N)

elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }'; }

# ------------------------------------------------------------------ build
echo "== Windows build (preset windows)"
if ! cmake --preset windows -DHGRVET_TESTS=ON -DHGRVET_WERROR="${WERROR:-OFF}" >/dev/null; then
  echo "configuring the windows preset failed" >&2
  exit 1
fi
if ! cmake --build build/windows -j "$jobs"; then
  echo "the Windows build failed" >&2
  exit 1
fi

# ------------------------------------------------------------------ wine
source "$root/scripts/wine-env.sh"

# A Unix path as the Windows programs see it (drive Z: is the Unix root).
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

# A command that runs hgrvet.exe under this suite's wine: the program command
# for the end-to-end runner, which needs to know nothing about wine.
write_launcher() {
  local launcher=$build/hgrvet-wine
  cat >"$launcher" <<EOF
#!/bin/sh
export WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY WAYLAND_DISPLAY
exec '$WINE' '$build/hgrvet.exe' "\$@"
EOF
  chmod +x "$launcher"
  echo "$launcher"
}

# ------------------------------------------------------------------ results
# One line per test in ctest's manner; names and outcomes gathered for the
# closing lines.
results_names=()
results_ok=()
count=0

record() {  # name outcome(Passed|Failed) seconds
  count=$((count + 1))
  results_names+=("$1")
  results_ok+=("$2")
  local dots
  dots=$(printf '%*s' $((58 - ${#1} > 3 ? 58 - ${#1} : 3)) '' | tr ' ' '.')
  printf '%4d Test %4s: %s %s %7s  %6s sec\n' "$count" "#$count" "$1" "$dots" "$2" "$3"
}

# ------------------------------------------------------------------ unit tests
# One cross-built GoogleTest binary under wine: run_unit_tests DIR NAME, for
# DIR/NAME.exe, its log and scratch folder in DIR.
run_unit_tests() {
  local dir=$1 bin=$2
  local exe=$dir/$bin.exe
  local log=$dir/$bin-wine.log
  local raw=$dir/$bin-wine.raw
  # The scratch folder's name is made longer than the program's 80-character
  # FILE field on every checkout, so a test that gives the program an absolute
  # scratch name fails here and not only on a checkout at a longer path.
  local tmp=$dir/tmp-$(printf 'scratch-folder-%.0s' 1 2 3 4 5)
  rm -rf "$tmp" && mkdir -p "$tmp"
  echo "== unit tests under wine: $exe"
  local t0 rc
  t0=$(date +%s.%N)
  (cd "$dir" &&
    HGRVET_TEST_TMP=$(windows_path "$tmp") timeout "$timeout_s" \
      "$WINE" "$exe" --gtest_color=no </dev/null >"$raw" 2>&1)
  rc=$?
  # The test binary writes its report in text mode: CR LF line ends.
  tr -d '\r' <"$raw" >"$log"
  local total_time
  total_time=$(elapsed "$t0")

  # Every finished case: "[       OK ] Suite.Name (3 ms)" or "[  FAILED  ] Suite.Name (3 ms)".
  local line name ms outcome seen=0
  while IFS= read -r line; do
    case "$line" in
      "[       OK ] "*" ms)") outcome=Passed ;;
      "[  FAILED  ] "*" ms)") outcome=Failed ;;
      *) continue ;;
    esac
    name=${line#\[*\] }
    ms=${name##* (}
    ms=${ms% ms)}
    name=${name% (*}
    record "$name" "$outcome" "$(awk -v m="$ms" 'BEGIN { printf "%.2f", m / 1000 }')"
    seen=$((seen + 1))
    if [ "$outcome" = Failed ]; then
      # The case's own output, as ctest --output-on-failure shows it.
      awk -v n="$name" '$0 == "[ RUN      ] " n { on = 1 } on { print "    " $0 } on && index($0, "[  FAILED  ] " n " (") == 1 { on = 0 }' "$log"
    fi
  done <"$log"

  if ! grep -q '^\[==========\] .* ran\.' "$log"; then
    # The binary stopped before its summary: a crash or the timeout.
    record "$bin.exe (did not finish, status $rc)" Failed "$total_time"
    echo "---- last lines of $log:"
    tail -n 20 "$log" | sed 's/^/    /'
  elif [ "$rc" -ne 0 ] && ! grep -q '^\[  FAILED  \] .* ms)$' "$log"; then
    record "$bin.exe (status $rc)" Failed "$total_time"
  fi
  echo "   $bin: $seen cases in $total_time s (log: $log)"
}

# ------------------------------------------------------------------ end-to-end
# The end-to-end runner takes the program command; the Windows differences it
# allows (console line ends, the system texts of diagnostic 0022) are chosen
# by HGRVET_E2E_PLATFORM=windows. Its exit status decides.
run_e2e_suite() {
  local runner=${HGRVET_E2E_RUNNER:-$root/tests/e2e/run.sh}
  if [ ! -f "$runner" ]; then
    echo "== end-to-end suite: no runner at $runner yet, skipped"
    return 0
  fi
  local launcher t0 rc
  launcher=$(write_launcher)
  echo "== end-to-end suite under wine: $runner with $launcher"
  t0=$(date +%s.%N)
  HGRVET_E2E_PLATFORM=windows timeout "$timeout_s" bash "$runner" "$launcher"
  rc=$?
  if [ "$rc" -eq 0 ]; then
    record "end-to-end suite (wine)" Passed "$(elapsed "$t0")"
  else
    record "end-to-end suite (wine, status $rc)" Failed "$(elapsed "$t0")"
  fi
}

# ------------------------------------------------------------------ names
# The companion programs with names in any language (tests/tools/windows_names.py):
# one line per row of its table, its problems under a failed row.
run_names_table() {
  local table=$root/tests/tools/windows_names.py out=$build/names-table.log
  echo "== names in any language under wine: $table"
  local t0 rc line
  t0=$(date +%s.%N)
  WINE=$WINE timeout "$timeout_s" python3 "$table" "$build" "$root" "$build/names" >"$out" 2>&1
  rc=$?
  local seen=0
  while IFS= read -r line; do
    case "$line" in
      "ok   "*)
        line=${line#ok   }
        record "names: ${line% (*}" Passed "$(echo "${line##* (}" | tr -d ' s)')"
        seen=$((seen + 1))
        ;;
      "FAIL "*)
        record "names: ${line#FAIL }" Failed 0
        seen=$((seen + 1))
        ;;
      "  "*) echo "    $line" ;;
    esac
  done <"$out"
  if [ "$seen" -eq 0 ] || { [ "$rc" -ne 0 ] && ! grep -q '^FAIL ' "$out"; }; then
    record "names table (status $rc)" Failed "$(elapsed "$t0")"
    tail -n 20 "$out" | sed 's/^/    /'
  fi
}

# ------------------------------------------------------------------ resources
# Each .exe's manifest and version resource (tests/tools/windows_resources.py),
# read with the cross binutils: no wine needed.
check_resources() {
  local script=$root/tests/tools/windows_resources.py out=$build/resources.log t0 rc version
  version=$(sed -n 's/^project(hgrvet VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  echo "== resources of the .exe files: $script"
  t0=$(date +%s.%N)
  python3 "$script" "$build" "$version" >"$out" 2>&1
  rc=$?
  if [ "$rc" -eq 0 ]; then
    record "manifest and version resource of every .exe" Passed "$(elapsed "$t0")"
  else
    record "manifest and version resource of every .exe" Failed "$(elapsed "$t0")"
    sed 's/^/    /' "$out"
  fi
}

# ------------------------------------------------------------------ the example
# The example job run by the Linux release build and by hgrvet.exe: the same
# exit status, the same output file byte for byte, the same console text but
# for the line ends (CR LF through text mode on Windows).
compare_example() {
  local linux_bin=$root/build/release/hgrvet answers=$root/examples/answers.txt
  if [ ! -x "$linux_bin" ] || [ ! -f "$answers" ]; then
    echo "== example: needs build/release/hgrvet and examples/answers.txt, skipped"
    return 0
  fi
  local launcher out work t0 linux_rc win_rc problems=()
  launcher=$(write_launcher)
  out=$(sed -n 3p "$answers" | sed "s/^ *['\"]\{0,1\}//; s/['\"]\{0,1\} *$//")
  work=$build/example-compare
  rm -rf "$work" && mkdir -p "$work/linux" "$work/windows"
  for d in linux windows; do cp "$root/examples/COEFHGRV.DAT" "$root/examples/daily.txt" "$work/$d/"; done
  t0=$(date +%s.%N)
  (cd "$work/linux" && "$linux_bin" <"$answers" >../linux.out 2>../linux.err)
  linux_rc=$?
  (cd "$work/windows" && timeout "$timeout_s" "$launcher" <"$answers" >../windows.out 2>../windows.err)
  win_rc=$?
  if [ ! -f "$work/linux/$out" ]; then
    echo "== example: the Linux build wrote no $out (the program is not whole yet), skipped"
    return 0
  fi
  echo "== example under wine: $work"
  [ "$linux_rc" -eq "$win_rc" ] || problems+=("exit status $win_rc on Windows, $linux_rc on Linux")
  cmp -s "$work/linux/$out" "$work/windows/$out" || problems+=("$out differs")
  for s in out err; do
    sed 's/\r$//' "$work/windows.$s" | cmp -s - "$work/linux.$s" || problems+=("standard $s differs beyond line ends")
  done
  if [ ${#problems[@]} -eq 0 ]; then
    record "example output identical (wine)" Passed "$(elapsed "$t0")"
  else
    record "example output identical (wine)" Failed "$(elapsed "$t0")"
    printf '    %s\n' "${problems[@]}"
  fi
}

# ------------------------------------------------------------------ the suite
start_wine
run_unit_tests "$build/tests" hgrvet_unit_tests
# The companion programs' kit, the calibration tool's unit tests, and the
# other companion tools' tests with the batch tool's real runs of hgrvet.exe.
run_unit_tests "$build/tests/kit" hgrvet_kit_tests
run_unit_tests "$build/tests/tools/calibrate" hgrvet_calibrate_tests
run_unit_tests "$build/tests/tools" hgrvet_tools_tests
run_names_table
check_resources
run_e2e_suite
compare_example

failed=()
for i in "${!results_names[@]}"; do
  [ "${results_ok[$i]}" = Passed ] || failed+=("$((i + 1)) - ${results_names[$i]}")
done
echo
if [ "$count" -eq 0 ]; then
  echo "No tests were found!!!"
  exit 1
fi
passed=$((count - ${#failed[@]}))
echo "$((passed * 100 / count))% tests passed, ${#failed[@]} tests failed out of $count"
echo
echo "Total Test time (real) = $(elapsed "$suite_start") sec (under wine, build included)"
if [ ${#failed[@]} -gt 0 ]; then
  echo
  echo "The following tests FAILED:"
  for f in "${failed[@]}"; do printf '\t%s (Failed)\n' "$f"; done
  exit 1
fi
exit 0
