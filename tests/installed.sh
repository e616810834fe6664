#!/bin/sh
# Run by scripts/check-package inside a fresh Debian system where apt installed a package from
# its file: the programs run from where the package put them, with what apt brought and no more.
#   tests/installed.sh veltrane-cli|veltrane
set -eu
fail() { echo "installed-check: $*" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

veltrane-cli --version | grep -qx 'Released under the MIT licence, without warranty of any kind.' ||
  fail "veltrane-cli --version names no licence"
# Every library found, and none of Qt: the command line stands without it.
ldd "$(command -v veltrane-cli)" >"$dir/ldd"
! grep -q 'not found' "$dir/ldd" || { cat "$dir/ldd"; fail "veltrane-cli misses a library"; }
! grep -qi 'libqt' "$dir/ldd" || { cat "$dir/ldd"; fail "veltrane-cli loads Qt"; }
echo "installed-check: veltrane-cli loads $(wc -l <"$dir/ldd") libraries, none of Qt"

head -c 300007 /dev/urandom >"$dir/plain"
printf 'k3y\n' >"$dir/pw"
veltrane-cli encrypt -q --password-file "$dir/pw" "$dir/plain" "$dir/plain.vlq"
veltrane-cli decrypt -q --password-file "$dir/pw" "$dir/plain.vlq" "$dir/back"
# .vlq pads the last block with zeros, which a decryption gives back.
head -c 1 /dev/zero >"$dir/pad"
cat "$dir/plain" "$dir/pad" | cmp -s - "$dir/back" || fail "the round trip did not give the file back"
echo "installed-check: 300007 bytes there and back with veltrane-cli"

case ${1:?usage: installed.sh veltrane-cli|veltrane} in
  veltrane-cli)
    # Alone, it brings no Qt library, and not the window program.
    qt=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' 'libqt*' 2>/dev/null | awk '$1 == "ii" { print $2 }')
    [ -z "$qt" ] || fail "installing veltrane-cli brought Qt: $qt"
    [ ! -e /usr/bin/veltrane ] || fail "veltrane-cli brought the window program"
    ;;
  veltrane)
    ldd "$(command -v veltrane)" >"$dir/ldd"
    ! grep -q 'not found' "$dir/ldd" || { cat "$dir/ldd"; fail "veltrane misses a library"; }
    QT_QPA_PLATFORM=offscreen veltrane --version | grep -qx 'Released under the MIT licence, without warranty of any kind.' ||
      fail "veltrane --version names no licence"
    echo "installed-check: veltrane runs"
    ;;
esac
