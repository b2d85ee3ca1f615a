#!/usr/bin/env bash
# Try the release archives of build/dist/ (make dist) as a user would:
# - unpack hgrvet-VERSION-linux-x86_64.tar.gz and run its bin/hgrvet on the
#   scripted answers in a copy of its example folder;
# - unpack hgrvet-VERSION-windows-x86_64.zip into C:\Users\Jürgen\Downloads\
#   "hgrvet 1.0" of the wine prefix and run its hgrvet.exe under wine in its
#   own example folder;
# - both result files must equal, byte for byte, the one the Linux release
#   build (build/release/hgrvet) writes from examples/, with the same exit
#   status; every tool in both archives must print "NAME VERSION" for
#   --version; READ-ME-FIRST.txt must end every line with CR LF.
# Installs nothing (scripts/ensure-windows-tools.sh does). Exits 1 when a
# check fails.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dist=$root/build/dist
work=$root/build/dist-check
cache=$root/build/release/CMakeCache.txt
version=$(sed -n 's/^HGRVET_VERSION_TEXT:INTERNAL=//p' "$cache" 2>/dev/null)
programs=$(sed -n 's/^HGRVET_PROGRAM_NAMES:INTERNAL=//p' "$cache" 2>/dev/null | tr ';' ' ')
if [ -z "$version" ] || [ -z "$programs" ] || [ ! -x build/release/hgrvet ]; then
  echo "check-dist.sh: build/release is not built: run make dist first" >&2
  exit 1
fi
linux_archive=$dist/hgrvet-$version-linux-x86_64.tar.gz
windows_archive=$dist/hgrvet-$version-windows-x86_64.zip
for a in "$linux_archive" "$windows_archive"; do
  [ -f "$a" ] || { echo "check-dist.sh: $a is missing: run make dist first" >&2; exit 1; }
done
answers=$root/examples/answers.txt
out=$(sed -n 3p "$answers")
problems=()
check() {  # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then echo "   ok: $what"; else problems+=("$what"); echo "   FAILED: $what"; fi
}

rm -rf "$work" && mkdir -p "$work/reference"
cp "$root"/examples/COEFHGRV.DAT "$root"/examples/daily.txt "$work/reference/"
(cd "$work/reference" && "$root/build/release/hgrvet" <"$answers" >../reference.out 2>../reference.err)
ref_status=$?
echo "== reference: build/release/hgrvet in $work/reference: status $ref_status, $(wc -c <"$work/reference/$out") bytes in $out"

# ------------------------------------------------------------------ Linux
echo "== $(basename "$linux_archive")"
tar -xzf "$linux_archive" -C "$work"
linux=$work/hgrvet-$version-linux-x86_64
cp -r "$linux/share/hgrvet/examples" "$work/linux-job"
(cd "$work/linux-job" && "$linux/bin/hgrvet" <answers.txt >../linux.out 2>../linux.err)
linux_status=$?
check "bin/hgrvet in a copy of share/hgrvet/examples: exit status $linux_status" [ "$linux_status" -eq "$ref_status" ]
check "its $out equals the reference byte for byte" cmp -s "$work/linux-job/$out" "$work/reference/$out"
check "its console output equals the reference" cmp -s "$work/linux.out" "$work/reference.out"
for p in $programs; do
  check "bin/$p and its manual page are there" test -x "$linux/bin/$p" -a -f "$linux/share/man/man1/$p.1"
  [ "$p" = hgrvet ] && continue
  check "bin/$p --version prints \"$p $version\"" test "$("$linux/bin/$p" --version)" = "$p $version"
done

# ------------------------------------------------------------------ Windows
echo "== $(basename "$windows_archive")"
source "$root/scripts/wine-env.sh"
start_wine
cmake -E chdir "$work" cmake -E tar xf "$windows_archive"
# Unpacked where a user's browser puts it, into a folder named as a user would
# name it: C:\Users\Jürgen\Downloads\hgrvet 1.0 (a letter outside ASCII and a
# blank in the path of the folder the job runs in).
downloads=$WINEPREFIX/drive_c/users/Jürgen/Downloads
windows="$downloads/hgrvet 1.0"
rm -rf "$downloads" && mkdir -p "$downloads"
mv "$work/hgrvet-$version-windows-x86_64" "$windows"
check "the example folder is C:\users\Jürgen\Downloads\hgrvet 1.0\example to Windows" \
  test "$(cd "$windows/example" && "$WINE" cmd.exe /c cd </dev/null 2>/dev/null | iconv -f CP1252 -t UTF-8)" \
  = $'C:\\users\\Jürgen\\Downloads\\hgrvet 1.0\\example\r'
(cd "$windows/example" && timeout 600 "$WINE" ../hgrvet.exe <answers.txt >"$work/windows.out" 2>"$work/windows.err")
windows_status=$?
check "hgrvet.exe under wine in that example folder: exit status $windows_status" \
  [ "$windows_status" -eq "$ref_status" ]
check "its $out equals the Linux build's byte for byte" cmp -s "$windows/example/$out" "$work/reference/$out"
check "its console output equals the Linux build's but for CR LF" \
  bash -c "sed 's/\r\$//' '$work/windows.out' | cmp -s - '$work/reference.out'"
for f in READ-ME-FIRST.txt README.md example/answers.txt example/daily.txt example/north_valley.csv \
         example/COEFHGRV.DAT; do
  check "$f ends every line with CR LF" \
    test "$(grep -c $'\r$' "$windows/$f")" -eq "$(wc -l <"$windows/$f")" -a "$(wc -l <"$windows/$f")" -gt 0
done
check "example/COEFHGRV.DAT is there" test -f "$windows/example/COEFHGRV.DAT"
for p in $programs; do
  check "$p.exe is there" test -f "$windows/$p.exe"
  [ "$p" = hgrvet ] && continue
  check "$p.exe --version prints \"$p $version\"" \
    test "$("$WINE" "$windows/$p.exe" --version </dev/null 2>/dev/null | tr -d '\r')" = "$p $version"
done

echo
if [ ${#problems[@]} -gt 0 ]; then
  echo "check-dist.sh: ${#problems[@]} checks failed:"
  printf '   %s\n' "${problems[@]}"
  exit 1
fi
echo "check-dist.sh: both archives run the example job with the Linux build's output bytes"
