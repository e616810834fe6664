#!/usr/bin/env bash
# The bash completion of veltrane-cli and veltrane, as bash-completion loads it: what Tab offers
# after each command line. Usage: tests/completion.sh [CLI_COMPLETION_FILE [WINDOW_COMPLETION_FILE]]
set -uo pipefail

absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
file=$(absolute "${1:-$(dirname "$0")/../dist/veltrane-cli.bash}")
window_file=$(absolute "${2:-$(dirname "$0")/../dist/veltrane.bash}")
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || { echo "completion: $framework is missing (apt-get install bash-completion)" >&2; exit 1; }
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$file"
# shellcheck disable=SC1090
source "$window_file"
compopt() { :; }  # only bash's own completion run may set options

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir photos
touch report.pdf report.vlq report.age old.VLQ.txt pw

# Offers for a command line that ends where Tab is pressed ('' is an empty last word).
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  # The function that 'complete' names for the command, as bash would call it.
  local function
  function=$(complete -p "$1" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

failed=0
check() {
  local expected=$1
  shift
  local got
  got=$(offers "$@")
  if [ "$got" != "$expected" ]; then
    echo "completion: '$*' offers '$got', not '$expected'" >&2
    failed=1
  fi
}

check 'decrypt encrypt recover upgrade' veltrane-cli ''
check 'encrypt' veltrane-cli en
check 'decrypt encrypt recover upgrade' veltrane-cli -f ''
check '-- --force --help --jobs= --password-file= --quiet --recursive --target-directory= --version -f -j -q -r -t' veltrane-cli -
check '--password-file=' veltrane-cli encrypt --pa
check 'old.VLQ.txt photos pw report.age report.pdf report.vlq' veltrane-cli encrypt ''
check 'photos report.age report.vlq' veltrane-cli decrypt ''
check 'photos report.age report.vlq' veltrane-cli --quiet decrypt --password-file pw ''
check 'old.VLQ.txt photos pw report.age report.pdf report.vlq' veltrane-cli decrypt report.vlq ''
check 'old.VLQ.txt photos pw report.age report.pdf report.vlq' veltrane-cli encrypt --password-file ''
check 'report.age report.pdf report.vlq' veltrane-cli encrypt --password-file=re
check 'report.age report.pdf report.vlq' veltrane-cli encrypt -- re
check '' veltrane-cli encrypt report.pdf report.vlq ''
check '' veltrane-cli decrypt -f report.vlq out ''
# Many files: with -t every operand is a SOURCE; without, more follow a folder.
check 'photos' veltrane-cli encrypt -t ''
check 'photos' veltrane-cli encrypt --target-directory=''
check 'photos report.age report.vlq' veltrane-cli decrypt -rt photos ''
check 'photos report.age report.vlq' veltrane-cli decrypt --target-directory photos report.vlq ''
check 'old.VLQ.txt photos pw report.age report.pdf report.vlq' veltrane-cli encrypt -r -t photos report.pdf ''
check 'old.VLQ.txt photos pw report.age report.pdf report.vlq' veltrane-cli encrypt report.pdf photos ''
check 'old.VLQ.txt photos pw report.age report.pdf report.vlq' veltrane-cli encrypt -j 2 pw report.pdf photos ''
check '1 2 3 4 5 6 7 8' veltrane-cli encrypt -j ''
check '--age --armor' veltrane-cli encrypt --a
check '--identity=' veltrane-cli decrypt --id
check 'photos report.age report.vlq' veltrane-cli decrypt -i pw ''
check 'old.VLQ.txt photos pw report.age report.pdf report.vlq' veltrane-cli encrypt --work-factor 12 report.pdf ''
check '2' veltrane-cli encrypt --jobs=2
# recover: its own options, one .vlq FILE, a file for --wordlist.
check 'recover' veltrane-cli rec
check '-- --charset= --help --jobs= --max-length= --min-length= --quiet --version --wordlist= -j -q' veltrane-cli recover -
check '--max-length= --min-length=' veltrane-cli recover --m
check 'photos report.vlq' veltrane-cli recover ''
check 'photos report.vlq' veltrane-cli recover --charset abc --max-length 3 ''
check 'old.VLQ.txt photos pw report.age report.pdf report.vlq' veltrane-cli recover --wordlist ''
check 'report.age report.pdf report.vlq' veltrane-cli recover --wordlist=re
check '' veltrane-cli recover report.vlq ''
# The window program: its options, .vlq and .age files after --decrypt, .vlq files after --upgrade.
check 'old.VLQ.txt photos pw report.age report.pdf report.vlq' veltrane ''
check '-- --decrypt --encrypt --help --upgrade --version -h' veltrane -
check '--decrypt' veltrane --de
check 'photos report.age report.vlq' veltrane --decrypt ''
check 'photos report.age report.vlq' veltrane --decrypt report.vlq ''
check 'old.VLQ.txt photos pw report.age report.pdf report.vlq' veltrane --decrypt report.vlq --encrypt ''
check 'photos report.age report.vlq' veltrane --encrypt report.pdf --decrypt ''
check 'photos report.age report.vlq' veltrane --decrypt -- ''
check 'old.VLQ.txt photos pw report.age report.pdf report.vlq' veltrane -- --decrypt ''
check '--upgrade' veltrane --up
check 'photos report.vlq' veltrane --upgrade ''
check 'photos report.vlq' veltrane --upgrade report.vlq ''
check 'photos report.vlq' veltrane --decrypt report.age --upgrade ''
check 'photos report.age report.vlq' veltrane --upgrade report.vlq --decrypt ''
check 'old.VLQ.txt photos pw report.age report.pdf report.vlq' veltrane --upgrade report.vlq --encrypt ''
check 'old.VLQ.txt photos pw report.age report.pdf report.vlq' veltrane -- --upgrade ''
[ $failed -eq 0 ] && echo "completion: every line offers what it should"
exit $failed
