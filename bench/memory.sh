#!/usr/bin/env bash
# Peak memory of a run of many small files: `veltrane-cli encrypt -r` and `cp -r` of trees of
# 10,000 and 100,000 files of 100 bytes (1,000 to a folder), with the bytes each file adds.
#
#   bench/memory.sh [--where DIR] [--counts "10000 100000"] [--jobs J] [VELTRANE_CLI]
#
# Defaults: /dev/shm, -j 1, build-perf/cli/veltrane-cli.
set -euo pipefail
cd "$(dirname "$0")/.."

where=/dev/shm counts="10000 100000" jobs=1 cli=build-perf/cli/veltrane-cli
while [ $# -gt 0 ]; do
  case "$1" in
    --where) where=$2; shift 2 ;;
    --counts) counts=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) cli=$1; shift ;;
  esac
done
[ -x "$cli" ] || { echo "memory: no veltrane-cli at $cli (build it first)" >&2; exit 2; }
cli=$(realpath "$cli")
dir=$(mktemp -d "$where/veltrane-memory.XXXXXX")
trap 'rm -rf "$dir"' EXIT
printf 'pw42\n' >"$dir/pw"

# Peak resident kilobytes and wall seconds of a command.
peak() { /usr/bin/time -f '%M %e' "$@" 2>&1 >/dev/null | tail -1; }

model=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "memory: on $where ($(df --output=fstype "$where" | tail -1)), -j $jobs, ${model:-unknown CPU}"
printf '%-10s %12s %8s %12s %8s\n' files veltrane_kB wall_s cp_r_kB wall_s
first_n="" first_kb=""
for n in $counts; do
  rm -rf "$dir/tree" "$dir/out" "$dir/cp"
  mkdir -p "$dir/tree" "$dir/out" "$dir/cp"
  for ((d = 0; d * 1000 < n; d++)); do
    mkdir "$dir/tree/d$d"
    (cd "$dir/tree/d$d" && for ((i = d * 1000; i < n && i < (d + 1) * 1000; i++)); do printf '%100s' "$i" >"f$i"; done)
  done
  read -r v vs < <(peak "$cli" encrypt -q -r -j "$jobs" --password-file "$dir/pw" "$dir/tree" "$dir/out")
  [ "$(find "$dir/out" -type f | wc -l)" = "$n" ] || { echo "memory: not every file was written" >&2; exit 1; }
  read -r c cs < <(peak cp -r "$dir/tree" "$dir/cp/")
  printf '%-10s %12s %8s %12s %8s\n' "$n" "$v" "$vs" "$c" "$cs"
  if [ -z "$first_n" ]; then
    first_n=$n first_kb=$v
  else
    awk -v a="$first_kb" -v b="$v" -v m="$first_n" -v n="$n" \
      'BEGIN {printf "bytes per file from %d to %d files: %.0f\n", m, n, (b - a) * 1024 / (n - m)}'
  fi
done
