#!/usr/bin/env bash
# The Windows build: `windows.sh build` cross-compiles the static .exe files
# and the unit tests (preset "windows"); `windows.sh test` also runs them, and
# the end-to-end suite, under wine (scripts/test-windows.sh). WERROR=ON makes
# warnings errors, as CI does.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-build}" in
  build)
    cmake --preset windows -DHGRVET_TESTS=ON -DHGRVET_WERROR="${WERROR:-OFF}" >/dev/null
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
