#!/usr/bin/env bash
# Runs every end-to-end case against a program command: run.sh PROGRAM
# (HGRVET_E2E_PLATFORM=windows for a Windows build under wine).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec python3 "$here/run_case.py" --program "$1" --platform "${HGRVET_E2E_PLATFORM:-linux}" "$here"/cases/*/
