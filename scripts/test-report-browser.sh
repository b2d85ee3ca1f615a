#!/usr/bin/env bash
# The HTML reports in a real browser: Debian's chromium (installed through
# apt-get when missing) renders each test page of hgrvet-calibrate and
# hgrvet-summary headless to PNG and to PDF. A page fails on any console
# message (the page's own Content-Security-Policy turns every request for a
# resource outside the file into one), on a PDF without a page, and on a
# screenshot without the charts' coloured pixels. One screenshot and one PDF
# per report kind stay in build/report-screenshots/. A planted page that asks
# for an outside image must fail the same check.
#
# Usage: scripts/test-report-browser.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=${1:-build/release}
bin=$(cd "$bin" && pwd)
out=$root/build/report-screenshots
work=$(mktemp -d "${TMPDIR:-/tmp}/hgrvet-browser.XXXXXX")
started=()  # process groups this script started, ended by id at the exit

cleanup() {
  for pid in "${started[@]}"; do
    kill -TERM -- "-$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

if ! command -v chromium >/dev/null 2>&1; then
  echo "installing chromium"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq chromium >/dev/null
fi
chromium --version

# The pages: those the report test writes (--keep), every kind of report.
rm -rf "$out"
mkdir -p "$out"
# (the page's cost is held by that test in CTest, run alone; here only the pages count)
HGRVET_REPORT_TIMING=off python3 "$root/tests/tools/report_html.py" "$bin" "$root" "$work/pages-run" --keep "$work/pages" >"$work/pages.log" ||
  { cat "$work/pages.log"; exit 1; }

# chromium in a process group of its own, ended by that group's id when it
# does not finish within a minute; its messages in $2.
browse() {
  local log=$1
  shift
  local profile
  profile=$(mktemp -d "$work/profile.XXXXXX")
  setsid chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run --disable-extensions \
    --user-data-dir="$profile" --enable-logging=stderr --v=0 "$@" >"$log.out" 2>"$log" &
  local pid=$!
  started+=("$pid")
  local waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$waited" -ge 600 ]; then
      echo "chromium ($*) did not finish in 60 s: ended" >&2
      kill -KILL -- "-$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  local status=0
  wait "$pid" || status=$?
  # Whatever the browser left of its group goes with it.
  kill -TERM -- "-$pid" 2>/dev/null || true
  return "$status"
}

# The console messages of a page: every one is a fault (a script error, a
# blocked request, a resource that failed).
console_of() {
  grep -E 'CONSOLE|Content Security Policy|net::ERR_|Failed to load resource' "$1" || true
}

# How many pixels of a PNG are coloured (the charts' lines, dots and cells;
# text and rules are grey), read with zlib alone.
coloured_pixels() {
  python3 - "$1" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
pos, idat, width, height, kind = 8, b"", 0, 0, 0
while pos < len(data):
    n, t = struct.unpack(">I4s", data[pos:pos + 8])
    chunk = data[pos + 8:pos + 8 + n]
    if t == b"IHDR":
        width, height, depth, kind = struct.unpack(">IIBB", chunk[:10])
        assert depth == 8 and kind in (2, 6), "colour type %d, depth %d" % (kind, depth)
    elif t == b"IDAT":
        idat += chunk
    pos += 12 + n
bpp = 4 if kind == 6 else 3
raw = zlib.decompress(idat)
stride = width * bpp
prev = bytearray(stride)
coloured = 0
for y in range(height):
    f = raw[y * (stride + 1)]
    line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if f == 1:
            line[i] = (line[i] + a) & 255
        elif f == 2:
            line[i] = (line[i] + b) & 255
        elif f == 3:
            line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    for x in range(0, stride, bpp):
        r, g, bl = line[x], line[x + 1], line[x + 2]
        if max(r, g, bl) - min(r, g, bl) > 60:
            coloured += 1
    prev = line
print(coloured)
PY
}

failed=0
check_page() {
  local page=$1 name=$2 keep=$3
  local png="$work/$name.png" pdf="$work/$name.pdf" messages
  browse "$work/$name.dom.log" --dump-dom "file://$page" || { echo "$name: chromium failed (--dump-dom)"; return 1; }
  messages=$(console_of "$work/$name.dom.log")
  if [ -n "$messages" ]; then
    echo "$name: the browser's console:"
    echo "$messages"
    return 1
  fi
  grep -q '</html>' "$work/$name.dom.log.out" || { echo "$name: the DOM was not read to its end"; return 1; }
  browse "$work/$name.png.log" --window-size=1000,2400 --screenshot="$png" "file://$page" ||
    { echo "$name: chromium failed (--screenshot)"; return 1; }
  browse "$work/$name.pdf.log" --no-pdf-header-footer --print-to-pdf="$pdf" "file://$page" ||
    { echo "$name: chromium failed (--print-to-pdf)"; return 1; }
  for log in "$work/$name.png.log" "$work/$name.pdf.log"; do
    messages=$(console_of "$log")
    if [ -n "$messages" ]; then
      echo "$name: the browser's console:"
      echo "$messages"
      return 1
    fi
  done
  local pixels pages
  pixels=$(coloured_pixels "$png")
  pages=$(grep -a -c '/Type /Page\b' "$pdf" || true)
  [ "$(head -c 5 "$pdf")" = "%PDF-" ] || { echo "$name: no PDF"; return 1; }
  echo "$name: $pixels coloured pixels in the screenshot, $pages PDF pages ($(wc -c <"$pdf") bytes)"
  # Text, rules and table shading are grey or pale: a page without its charts has next to no coloured pixel.
  [ "$pixels" -ge 300 ] || { echo "$name: the page shows no chart"; return 1; }
  [ "$pages" -ge 1 ] || { echo "$name: the PDF has no page"; return 1; }
  if [ "$keep" = keep ]; then
    cp "$png" "$out/$name.png"
    cp "$pdf" "$out/$name.pdf"
  fi
}

declare -A kind=(
  [calibrate-fallon]=keep [calibrate-network]=no [calibrate-north-valley]=no [calibrate-holyoke]=no
  [calibrate-30-years]=no
  [summary-one]=keep [summary-stations]=keep
)
for name in calibrate-fallon calibrate-network calibrate-north-valley calibrate-holyoke calibrate-30-years summary-one \
  summary-stations; do
  check_page "$work/pages/$name.html" "$name" "${kind[$name]}" || failed=$((failed + 1))
done

# The check itself must refuse a spoilt page: refused NAME PAGE WHAT runs it on
# PAGE, logs to $work/NAME.log, and counts a failure when WHAT passes.
refused() {
  if check_page "$2" "$1" no >"$work/$1.log" 2>&1; then
    echo "$3 passed the check"
    cat "$work/$1.log"
    failed=$((failed + 1))
    return 1
  fi
}

# A page that asks for an image outside the file.
cp "$work/pages/summary-one.html" "$work/planted.html"
sed -i 's|</body>|<img src="http://example.invalid/x.png" alt=""></body>|' "$work/planted.html"
if refused planted "$work/planted.html" "a page that asks for an outside image"; then
  echo "planted outside image: refused ($(grep -c 'example.invalid' "$work/planted.log") console lines)"
fi

# And a page whose charts are gone.
python3 -c 'import re, sys; t = open(sys.argv[1]).read(); open(sys.argv[2], "w").write(re.sub(r"<svg\b.*?</svg>", "", t, flags=re.S))' \
  "$work/pages/calibrate-fallon.html" "$work/chartless.html"
if refused chartless "$work/chartless.html" "a page without its charts"; then
  echo "page without charts: refused ($(tail -n 1 "$work/chartless.log"))"
fi

passed=$((9 - failed))
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
