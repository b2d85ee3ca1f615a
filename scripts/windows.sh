#!/usr/bin/env bash
# The Windows build: `windows.sh build` cross-compiles the static hgrvet.exe
# and the unit tests (preset "windows"); `windows.sh test` also runs them, and
# the end-to-end suite, under wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-build}" in
  build)
    cmake --preset windows >/dev/null
    cmake --build build/windows -j "${JOBS:-8}"
    ;;
  test)
    exec bash scripts/test-windows.sh
    ;;
  *)
    echo "usage: $0 build|test" >&2
    exit 2
    ;;
esac
