#!/usr/bin/env bash
# make test from a clone of the committed tree at a path longer than 100
# characters: no test may depend on where the checkout lies.
set -euo pipefail
cd "$(dirname "$0")/.."
base=$(mktemp -d)
chmod 755 "$base"  # tests that run a step as an ordinary user must reach the build
trap 'rm -rf "$base"' EXIT
dir="$base/$(printf 'a-checkout-folder-with-a-long-name-%.0s' 1 2 3)/hgrvet"
[ "${#dir}" -gt 100 ]
git clone -q . "$dir"
echo "make test in $dir (${#dir} characters)"
make -C "$dir" test
