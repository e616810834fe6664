#!/usr/bin/env bash
# Installs the build into an empty prefix as the README says, uninstalls it, and checks that
# nothing is left but the prefix's own first folders: no file, no cache, no empty folder.
#   tests/uninstall.sh BUILD-DIR
set -euo pipefail
build=${1:?usage: tests/uninstall.sh BUILD-DIR}
here=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null 2>&1
[ -x "$prefix/bin/veltrane-cli" ] || { echo "uninstall: the install put no veltrane-cli in place" >&2; exit 1; }
cmake -DMANIFEST="$build/install_manifest.txt" -DPREFIX="$prefix" -DDATADIR=share -P "$here/dist/uninstall.cmake" >/dev/null
left=$(cd "$prefix" && find . -mindepth 1 \( -type f -o -type l \) | sort)
[ -z "$left" ] || { echo "uninstall: files left:"; echo "$left"; exit 1; } >&2
# Of the folders, only those the system keeps: the prefix's first ones and the manual's sections.
extra=$(cd "$prefix" && find . -mindepth 2 -type d | grep -vxE '\./share/man(/man[0-9])?' | sort || true)
[ -z "$extra" ] || { echo "uninstall: folders left:"; echo "$extra"; exit 1; } >&2
echo "uninstall: nothing left under the prefix"

# Beside another program's file type, the type database stays, made again without Veltrane's.
command -v update-mime-database >/dev/null || { echo "uninstall: update-mime-database is not installed: the shared database is not tried"; exit 0; }
cmake --install "$build" --prefix "$prefix" >/dev/null 2>&1
cat >"$prefix/share/mime/packages/other.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-other-test"><glob pattern="*.othertest"/></mime-type>
</mime-info>
XML
cmake -DMANIFEST="$build/install_manifest.txt" -DPREFIX="$prefix" -DDATADIR=share -P "$here/dist/uninstall.cmake" >/dev/null 2>&1
[ -f "$prefix/share/mime/packages/other.xml" ] && grep -q othertest "$prefix/share/mime/globs2" ||
  { echo "uninstall: the other program's type went with Veltrane's" >&2; exit 1; }
! grep -rqs 'veltrane\|x-age-encrypted' "$prefix/share/mime" ||
  { echo "uninstall: the type database still names Veltrane's types" >&2; exit 1; }
[ -z "$(find "$prefix/bin" -type f)" ] || { echo "uninstall: programs left" >&2; exit 1; }
echo "uninstall: another program's types are kept, and the database made again without Veltrane's"
