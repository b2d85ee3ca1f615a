#!/usr/bin/env bash
# make test from clones of the committed tree where a checkout may lie: no
# test may depend on where that is.
#   long-path       at a path longer than 100 characters;
#   private-folder  below a folder of mode 0700, as a home folder is, so that
#                   a test that runs a step as another user cannot reach the
#                   build (run as root, that is the usual first contact).
# With no argument, both.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD

clone_and_test() {
  local dir=$1
  git clone -q "$src" "$dir"
  echo "make test in $dir (${#dir} characters)"
  make -C "$dir" test
}

long_path() {
  local base
  base=$(mktemp -d)
  chmod 755 "$base"
  trap 'rm -rf "$base"' RETURN
  local dir="$base/$(printf 'a-checkout-folder-with-a-long-name-%.0s' 1 2 3)/hgrvet"
  [ "${#dir}" -gt 100 ]
  clone_and_test "$dir"
}

private_folder() {
  local base
  base=$(mktemp -d)
  chmod 700 "$base"
  trap 'rm -rf "$base"' RETURN
  clone_and_test "$base/home/hgrvet"
}

for what in "${@:-long-path private-folder}"; do
  for w in $what; do
    case $w in
      long-path) long_path ;;
      private-folder) private_folder ;;
      *) echo "test-clones.sh: unknown clone place $w (long-path, private-folder)" >&2; exit 2 ;;
    esac
  done
done
