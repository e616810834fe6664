#!/usr/bin/env bash
# Age files: times `veltrane-cli encrypt --recipient` / `decrypt -i` against `age -r` / `age -d -i`
# and `cp` of one file, interleaved in each round, and prints the median of each and its ratios.
# Keys, not passphrases, so that neither side's time holds scrypt or a typed passphrase. Then
# veltrane-cli's peak memory (/usr/bin/time), with keys and with a passphrase at work factor 18.
#
#   bench/age.sh [--where DIR] [--size MiB] [--rounds N] [VELTRANE_CLI]
#
# Defaults: /dev/shm, 1024 MiB, 5 rounds, build-perf/cli/veltrane-cli.
set -euo pipefail
cd "$(dirname "$0")/.."

where=/dev/shm size=1024 rounds=5 cli=build-perf/cli/veltrane-cli
while [ $# -gt 0 ]; do
  case "$1" in
    --where) where=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) cli=$1; shift ;;
  esac
done
[ -x "$cli" ] || { echo "age.sh: no veltrane-cli at $cli (build it first)" >&2; exit 2; }
command -v age >/dev/null || { echo "age.sh: age is not installed (scripts/bootstrap)" >&2; exit 2; }
cli=$(realpath "$cli")
dir=$(mktemp -d "$where/veltrane-age.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"
age-keygen -o key 2>/dev/null
recipient=$(age-keygen -y key)
head -c "${size}M" /dev/urandom >plain
"$cli" encrypt -q --recipient "$recipient" plain ours.age
age -r "$recipient" -o theirs.age plain

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
timed() {
  local t0 t1
  t0=$EPOCHREALTIME
  "$@"
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f", b - a}'
}

declare -A times=()
names=(cp vel_enc age_enc vel_dec age_dec)
for ((r = 0; r < rounds; r++)); do
  for ((i = 0; i < ${#names[@]}; i++)); do
    name=${names[(r + i) % ${#names[@]}]}
    case $name in
      cp) times[$name]+="$(timed cp plain out) " ;;
      vel_enc) times[$name]+="$(timed "$cli" encrypt -q --recipient "$recipient" plain out) " ;;
      age_enc) times[$name]+="$(timed age -r "$recipient" -o out plain) " ;;
      vel_dec) times[$name]+="$(timed "$cli" decrypt -q -i key ours.age out) " ;;
      age_dec) times[$name]+="$(timed age -d -i key -o out theirs.age) " ;;
    esac
    [ "$name" = vel_dec ] || [ "$name" = age_dec ] && { cmp -s out plain || { echo "age.sh: $name gave other bytes" >&2; exit 1; }; }
    rm -f out
  done
done
model=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "age.sh: ${size} MiB on $where, $rounds rounds, $(nproc) CPUs, ${model:-unknown CPU}, $(age --version 2>/dev/null | head -1)"
cp_s=$(median <<<"${times[cp]}")
printf '%-34s %9s %7s %8s\n' command median_s x_cp x_age
for name in cp vel_enc age_enc vel_dec age_dec; do
  m=$(median <<<"${times[$name]}")
  peer=$cp_s
  case $name in vel_enc) peer=$(median <<<"${times[age_enc]}") ;; vel_dec) peer=$(median <<<"${times[age_dec]}") ;; esac
  label=$(case $name in cp) echo "cp" ;; vel_enc) echo "veltrane-cli encrypt --recipient" ;; age_enc) echo "age -r" ;;
    vel_dec) echo "veltrane-cli decrypt -i" ;; age_dec) echo "age -d -i" ;; esac)
  awk -v n="$label" -v m="$m" -v c="$cp_s" -v p="$peer" -v k="$name" \
    'BEGIN {printf "%-34s %9.3f %7.2f %8s\n", n, m, m / c, (k ~ /^vel/ ? sprintf("%.2f", m / p) : "")}'
done
if [ -x /usr/bin/time ]; then
  peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
  echo pass >pass
  enc=$(peak "$cli" encrypt -q --recipient "$recipient" plain out); rm -f out
  dec=$(peak "$cli" decrypt -q -i key ours.age out); rm -f out
  pw=$(peak "$cli" encrypt -q --age --work-factor=18 --password-file=pass plain out); rm -f out
  awk -v e="$enc" -v d="$dec" -v p="$pw" \
    'BEGIN {printf "peak memory: encrypt %.1f MiB, decrypt %.1f MiB, encrypt --age at work factor 18 %.1f MiB\n", e / 1024, d / 1024, p / 1024}'
fi
