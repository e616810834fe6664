#!/usr/bin/env bash
# Replays inputs through a fuzz target (its replay main) with a TMPDIR of its own, which the
# target must leave empty when it exits. Usage: tests/fuzz/replay.sh TARGET INPUT...
set -uo pipefail

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
TMPDIR=$tmp "$@" || exit
left=$(ls -A "$tmp")
if [ -n "$left" ]; then
  echo "replay: $(basename "$1") left in its temporary folder: $left" >&2
  exit 1
fi
