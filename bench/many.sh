#!/usr/bin/env bash
# Many files: times `cp -r`, `cp -r; sync -f` and `veltrane-cli encrypt -r -j J` of the same tree,
# interleaved in each round, for two shapes (many small files, a few large ones), checks a sample
# of the output, and prints the median wall time of each and its ratios to both peers. A run of
# many files syncs its filesystem once at its end, so `cp -r; sync` is its fair peer on a disk.
#
#   bench/many.sh [--where DIR | --ext4 MiB] [--rounds N] [--jobs "1 2 4"] [--small N] [--large N]
#                 [VELTRANE_CLI]
#
# Defaults: /dev/shm, 5 rounds, -j 1 2 4, 1000 files of 64 KiB, 8 files of 128 MiB,
# build-perf/cli/veltrane-cli. --ext4 makes an ext4 file system of that size on a loop file in
# /var/tmp and runs there (root only): a disk's behaviour on any machine.
set -euo pipefail
cd "$(dirname "$0")/.."

where=/dev/shm ext4=0 rounds=5 jobs="1 2 4" small=1000 large=8 cli=build-perf/cli/veltrane-cli
while [ $# -gt 0 ]; do
  case "$1" in
    --where) where=$2; shift 2 ;;
    --ext4) ext4=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --small) small=$2; shift 2 ;;
    --large) large=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) cli=$1; shift ;;
  esac
done
[ -x "$cli" ] || { echo "many: no veltrane-cli at $cli (build it first)" >&2; exit 2; }
cli=$(realpath "$cli")

loop=""
if [ "$ext4" -gt 0 ]; then
  [ "$(id -u)" = 0 ] || { echo "many: --ext4 needs root (mount)" >&2; exit 2; }
  loop=$(mktemp -d /var/tmp/veltrane-ext4.XXXXXX)
  truncate -s "${ext4}M" "$loop/fs"
  mkfs.ext4 -q -F "$loop/fs"
  mkdir "$loop/mnt"
  mount -o loop "$loop/fs" "$loop/mnt"
  where=$loop/mnt
fi
dir=$(mktemp -d "$where/veltrane-many.XXXXXX")
trap 'rm -rf "$dir"; if [ -n "$loop" ]; then umount "$loop/mnt"; rm -rf "$loop"; fi' EXIT
printf 'pw42\n' >"$dir/pw"
mkdir -p "$dir/small/tree" "$dir/large/tree"
for ((i = 0; i < small; i++)); do
  mkdir -p "$dir/small/tree/d$((i / 100))"
  head -c 64K /dev/urandom >"$dir/small/tree/d$((i / 100))/f$i"
done
for ((i = 0; i < large; i++)); do head -c 128M /dev/urandom >"$dir/large/tree/f$i"; done
sync

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
# Wall seconds of one command, its output removed afterwards (outside the time).
timed() {
  local t0 t1
  t0=$EPOCHREALTIME
  "$@"
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f", b - a}'
}

model=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "many: on $where ($(df --output=fstype "$where" | tail -1)), $rounds rounds, $(nproc) CPUs, ${model:-unknown CPU}"
printf '%-34s %9s %9s %11s\n' command wall_s x_cp_r x_cp_r_sync
for shape in small large; do
  declare -A times=()
  names=(cp cpsync)
  for j in $jobs; do names+=("j$j"); done
  for ((r = 0; r < rounds; r++)); do
    for ((i = 0; i < ${#names[@]}; i++)); do
      name=${names[(r + i) % ${#names[@]}]}
      mkdir "$dir/$shape/out"
      if [ "$name" = cp ]; then
        times[$name]+="$(timed cp -r "$dir/$shape/tree" "$dir/$shape/out/") "
      elif [ "$name" = cpsync ]; then
        times[$name]+="$(timed sh -c 'cp -r "$1" "$2/" && sync -f "$2"' - "$dir/$shape/tree" "$dir/$shape/out") "
      else
        times[$name]+="$(timed "$cli" encrypt -q -r -j "${name#j}" --password-file "$dir/pw" "$dir/$shape/tree" "$dir/$shape/out") "
        [ -s "$dir/$shape/out/tree/$( [ $shape = small ] && echo d0/f0 || echo f0).vlq" ] ||
          { echo "many: no output from $name" >&2; exit 1; }
      fi
      rm -rf "$dir/$shape/out"
    done
  done
  cp_wall=$(echo "${times[cp]}" | median)
  sync_wall=$(echo "${times[cpsync]}" | median)
  for name in "${names[@]}"; do
    w=$(echo "${times[$name]}" | median)
    case $name in
      cp) label="cp -r" ;;
      cpsync) label="cp -r; sync" ;;
      *) label="encrypt -r -j ${name#j}" ;;
    esac
    [ $shape = small ] && label="$label ($small x 64K)" || label="$label ($large x 128M)"
    printf '%-34s %9.3f %9.2f %11.2f\n' "$label" "$w" "$(awk -v a="$w" -v b="$cp_wall" 'BEGIN {print a / b}')" \
      "$(awk -v a="$w" -v b="$sync_wall" 'BEGIN {print a / b}')"
  done
  unset times
done
