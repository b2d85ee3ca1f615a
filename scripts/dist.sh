#!/usr/bin/env bash
# The release archives, through CPack, in build/dist/:
#   hgrvet-VERSION-linux-x86_64.tar.gz     from the release preset
#   hgrvet-VERSION-windows-x86_64.zip      from the windows preset (MinGW-w64
#                                          cross build: scripts/ensure-windows-tools.sh)
# Each holds what `cmake --install` puts in place for its preset; only the
# programs are built, never the tests. scripts/check-dist.sh tries them.
set -euo pipefail
cd "$(dirname "$0")/.."
dist=build/dist
mkdir -p "$dist"
for preset in release windows; do
  bash scripts/build-programs.sh "$preset"
  log=build/$preset/cpack.log
  if ! cpack --config "build/$preset/CPackConfig.cmake" -B "$dist" >"$log" 2>&1; then
    echo "cpack failed for preset $preset; the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
  sed -n 's/^CPack: - package: \(.*\) generated\.$/   \1/p' "$log" | sed "s|$(pwd)/||"
done
rm -rf "$dist/_CPack_Packages"
