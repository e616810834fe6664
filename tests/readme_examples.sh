#!/usr/bin/env bash
# Runs the README's command-line examples as they are written, with the veltrane-cli found in
# BIN_DIR (an installed /usr/bin, a package unpacked into a folder, or a build's cli/), in a
# folder of sample files with a HOME of its own, then checks what they made.
# Usage: tests/readme_examples.sh BIN_DIR [README]
set -euo pipefail

bin=$(cd "$1" && pwd)
readme=$(cd "$(dirname "${2:-$(dirname "$0")/../README.md}")" && pwd)/$(basename "${2:-README.md}")
[ -x "$bin/veltrane-cli" ] || { echo "readme_examples: no veltrane-cli in $bin" >&2; exit 1; }

# The block of commands under the marker line, up to the first line that is not indented.
mapfile -t lines < <(awk '
  /<!-- command-line examples/ { on = 1; next }
  on && /^    / { sub(/^    /, ""); print; seen = 1; next }
  on && seen && !/^$/ { exit }
' "$readme")
[ ${#lines[@]} -gt 0 ] || { echo "readme_examples: no examples under the marker in $readme" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/files/photos/2026" "$work/files/notes"
cd "$work/files"
head -c 100003 /dev/urandom > report.pdf
head -c 5000 /dev/urandom > photos/beach.jpg
head -c 7001 /dev/urandom > photos/2026/snow.jpg
printf 'buy milk\n' > notes/monday.txt
printf 'call the bank\n' > notes.txt
cp -r photos "$work/photos.orig"
cp report.pdf "$work/report.orig"
export HOME="$work/home" PATH="$bin:$PATH"
password=abcd  # what the first example puts in ~/.veltrane-pw, and what is typed

for line in "${lines[@]}"; do
  echo "\$ $line"
  # Extracting photos/ over the original would prove nothing: let it come back anew.
  [[ $line == *"| tar x"* ]] && rm -rf photos
  printf '%s\n' "$line" > "$work/line.sh"
  if [[ $line == *veltrane-cli* && $line != *--password-file* ]]; then
    # It asks at the terminal: type the password (twice when encrypting) as a person would.
    printf '%s\n%s\n' "$password" "$password" | script -qec "bash -euo pipefail $work/line.sh" /dev/null \
      > "$work/terminal.log" || { cat "$work/terminal.log"; echo "readme_examples: failed: $line" >&2; exit 1; }
  else
    bash -euo pipefail "$work/line.sh" || { echo "readme_examples: failed: $line" >&2; exit 1; }
  fi
done

fail() { echo "readme_examples: $*" >&2; exit 1; }
# What each example should have made: the decrypted copies are the originals and 0 to 7 zero bytes.
padded() { cat "$1"; head -c $(( (8 - $(stat -c %s "$1") % 8) % 8 )) /dev/zero; }
[ "$(cat "$HOME/.veltrane-pw")" = "$password" ] || fail "the password file"
[ "$(stat -c %a "$HOME/.veltrane-pw")" = 600 ] || fail "the password file's mode"
cmp -s "$work/report.orig" report.pdf || fail "report.pdf changed"
cmp -s <(padded report.pdf) report-decrypted.pdf || fail "report-decrypted.pdf is not report.pdf"
for f in photos.tar.vlq notes.tar.vlq report.vlq; do
  [ -s "$f" ] && [ $(( $(stat -c %s "$f") % 8 )) -eq 0 ] || fail "$f is no .vlq file"
done
diff -r "$work/photos.orig" photos >/dev/null || fail "photos/ did not come back from photos.tar.vlq"
[ -s stick/photos/2026/snow.jpg.vlq ] && [ -s stick/notes.txt.vlq ] || fail "stick/ does not hold photos/ and notes.txt encrypted"
cmp -s <(padded notes.txt) back/notes.txt || fail "back/notes.txt is not notes.txt"
for f in beach.jpg 2026/snow.jpg; do
  cmp -s <(padded "$work/photos.orig/$f") "back/photos/$f" || fail "back/photos/$f is not photos/$f"
done
veltrane-cli decrypt -q --password-file "$HOME/.veltrane-pw" notes.tar.vlq - | tar t | grep -qx 'notes/monday.txt' ||
  fail "notes.tar.vlq does not hold notes/ under the typed password"
echo "readme_examples: ${#lines[@]} examples ran as written"
