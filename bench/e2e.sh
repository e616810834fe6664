#!/usr/bin/env bash
# End to end on tmpfs: times cp, veltrane-cli encrypt and veltrane-cli decrypt of one file, and
# openssl enc -aes-128-ecb where openssl is installed, interleaved (in a rotated order each round), checks their output, and prints the medians of
# the wall time and of the CPU time (user + system), the median of each round's ratio to the cp
# of the same round, and the peak resident memory (/usr/bin/time -v); then the peak memory for
# a larger, sparse source. The machine's CPU model and the kernel used head the table.
#
#   bench/e2e.sh [--size MiB] [--rounds N] [--rss-size MiB] [VELTRANE_CLI]
#
# Defaults: 1024 MiB, 7 rounds, 4096 MiB for the memory check, build-perf/cli/veltrane-cli.
# VELTRANE_KERNEL=scalar|avx2|avx2-hybrid|avx512 in the environment picks the kernel.
set -euo pipefail
cd "$(dirname "$0")/.."

size=1024 rounds=7 rss_size=4096 cli=build-perf/cli/veltrane-cli
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --rss-size) rss_size=$2; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) cli=$1; shift ;;
  esac
done
[ -x "$cli" ] || { echo "e2e: no veltrane-cli at $cli (build it first)" >&2; exit 2; }
[ -x /usr/bin/time ] || scripts/bootstrap time
cli=$(realpath "$cli")

dir=$(mktemp -d /dev/shm/veltrane-e2e.XXXXXX)
trap 'rm -rf "$dir"' EXIT
printf 'pw42\n' >"$dir/pw"
head -c "${size}M" /dev/urandom >"$dir/plain"

# Runs one command under /usr/bin/time -v; records wall and CPU seconds and peak KiB.
declare -A times cpu rss ratios
run() {
  local name=$1; shift
  local t0 t1
  t0=$EPOCHREALTIME
  /usr/bin/time -v -o "$dir/time.txt" "$@"
  t1=$EPOCHREALTIME
  times[$name]+="$(awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f", b - a}') "
  cpu[$name]+="$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$dir/time.txt") "
  rss[$name]=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$dir/time.txt")
}

median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

# The .vlq that every decrypt reads is made once; each round runs the three commands in a
# rotated order, and every output is removed before the next command, so each one starts
# from the same state of the machine.
"$cli" encrypt --password-file "$dir/pw" "$dir/plain" "$dir/ref.vlq"
# The peer for a cipher: openssl's AES-128 in ECB, with the processor's AES instructions.
commands=(cp encrypt decrypt)
command -v openssl >/dev/null && commands+=(openssl)
n=${#commands[@]}
for ((r = 0; r < rounds; r++)); do
  for ((i = 0; i < n; i++)); do
    name=${commands[(r + i) % n]}
    case $name in
      cp) run cp cp "$dir/plain" "$dir/out" ;;
      openssl) run openssl openssl enc -aes-128-ecb -K 000102030405060708090a0b0c0d0e0f -in "$dir/plain" -out "$dir/out" ;;
      encrypt) run encrypt "$cli" encrypt --password-file "$dir/pw" "$dir/plain" "$dir/out" ;;
      decrypt) run decrypt "$cli" decrypt --password-file "$dir/pw" "$dir/ref.vlq" "$dir/out" ;;
    esac
    if [ "$name" = encrypt ]; then cmp -s "$dir/out" "$dir/ref.vlq" || { echo "e2e: encryptions differ" >&2; exit 1; }; fi
    if [ "$name" = decrypt ]; then cmp -s "$dir/out" "$dir/plain" || { echo "e2e: the round trip differs" >&2; exit 1; }; fi
    rm -f "$dir/out"
  done
  # This round's ratios to this round's cp.
  round_cp=$(echo "${times[cp]}" | awk '{print $NF}')
  for name in "${commands[@]:1}"; do
    ratios[$name]+="$(awk -v a="$(echo "${times[$name]}" | awk '{print $NF}')" -v b="$round_cp" 'BEGIN {printf "%.4f", a / b}') "
  done
done

cp_wall=$(echo "${times[cp]}" | median)
cp_cpu=$(echo "${cpu[cp]}" | median)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print (b > 0 ? a / b : 0)}'; }
# The kernel the program picks: the one asked for if the CPU has it, else AVX-512, else the faster
# on this core of the two AVX2 kernels (measured at start-up), else scalar.
flags=$(grep -m1 '^flags' /proc/cpuinfo)
best=scalar
grep -qw avx2 <<<"$flags" && best="avx2 or avx2-hybrid (measured)"
grep -qw avx512f <<<"$flags" && best=avx512
kernel=$best
case "${VELTRANE_KERNEL:-}" in
  scalar) kernel=scalar ;;
  avx2|avx2-hybrid) grep -qw avx2 <<<"$flags" && kernel=$VELTRANE_KERNEL ;;
  avx512) grep -qw avx512f <<<"$flags" && kernel=avx512 ;;
esac
model=$(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo)
echo "e2e: $size MiB on /dev/shm, $rounds rounds, $(nproc) CPUs, ${model:-unknown CPU}, kernel $kernel"
printf '%-8s %9s %9s %9s %9s %9s %14s\n' command wall_s min_s x_cp cpu_s x_cp peak_rss_KiB
for name in "${commands[@]}"; do
  w=$(echo "${times[$name]}" | median)
  lo=$(echo "${times[$name]}" | tr ' ' '\n' | sed '/^$/d' | sort -g | head -1)
  c=$(echo "${cpu[$name]}" | median)
  x=1
  [ "$name" != cp ] && x=$(echo "${ratios[$name]}" | median)
  printf '%-8s %9.3f %9.3f %9.2f %9.2f %9.2f %14s\n' "$name" "$w" "$lo" "$x" "$c" \
    "$(ratio "$c" "$cp_cpu")" "${rss[$name]}"
done
rm -f "$dir/plain" "$dir/ref.vlq"

# Peak memory does not grow with the file: a sparse source costs no tmpfs space to make.
if [ "$rss_size" -gt 0 ]; then
  truncate -s "${rss_size}M" "$dir/big"
  run big-encrypt "$cli" encrypt --password-file "$dir/pw" "$dir/big" "$dir/big.vlq"
  rm -f "$dir/big"
  run big-decrypt "$cli" decrypt --password-file "$dir/pw" "$dir/big.vlq" "$dir/big.out"
  echo "peak RSS for $rss_size MiB: encrypt ${rss[big-encrypt]} KiB, decrypt ${rss[big-decrypt]} KiB"
fi
