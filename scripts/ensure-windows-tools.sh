#!/usr/bin/env bash
# Install what the Windows build and its tests under wine need, only when it
# is missing: the MinGW-w64 cross compiler, wine (the 64-bit loader wine64 and
# the wine package for the wine and wineserver commands) and the GoogleTest
# sources the cross build compiles. Runs apt-get update once, and only when
# something must be installed.
set -euo pipefail

need=()
for p in g++-mingw-w64-x86-64 wine64 wine googletest; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi
echo "installing ${need[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${need[@]}" >/dev/null
