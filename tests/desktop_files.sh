#!/usr/bin/env bash
# The desktop entry and the file managers' context menus (Dolphin's service menus, Nemo's
# actions): the keys each reader needs, every action running `veltrane --encrypt %F` or
# `veltrane --decrypt %F` on the files it is meant for, under its name and with the app's icon,
# and the file names. desktop-file-validate knows the entry only; it rejects the other two.
# Usage: tests/desktop_files.sh [SHARE]             the sources in dist/, or an install's share/
#        tests/desktop_files.sh --validate [SHARE]  desktop-file-validate on the entry: it must
#                                                   say nothing (77 when it is not installed)
set -uo pipefail

app=io.github.veltrane.Veltrane
validate=0
if [ "${1:-}" = --validate ]; then validate=1; shift; fi
if [ $# -gt 0 ]; then
  share=$(cd "$1" && pwd) || exit 1
  entry=$share/applications/$app.desktop
  menus=$share/kio/servicemenus
  actions=$share/nemo/actions
  icons=$share/icons/hicolor
else
  dist=$(cd "$(dirname "$0")/../dist" && pwd) || exit 1
  entry=$dist/$app.desktop
  menus=$dist/servicemenus
  actions=$dist/nemo
  icons=  # installed by app/ under the app's name
fi

if [ $validate -eq 1 ]; then
  command -v desktop-file-validate >/dev/null ||
    { echo "desktop_files: desktop-file-validate is missing (apt-get install desktop-file-utils): not run"; exit 77; }
  said=$(desktop-file-validate "$entry" 2>&1)
  status=$?
  if [ $status -ne 0 ] || [ -n "$said" ]; then
    printf '%s\n' "$said"
    echo "desktop_files: desktop-file-validate is not silent on $entry" >&2
    exit 1
  fi
  echo "desktop_files: desktop-file-validate says nothing on $(basename "$entry")"
  exit 0
fi

failed=0
fail() { echo "desktop_files: $*" >&2; failed=1; }

# A key file as "GROUP<TAB>KEY<TAB>VALUE" lines, translations left out. A line that is no
# comment, group, key or blank, and a group or key given twice, come out as "!<TAB>what".
parse() {
  awk '
    /^[ \t]*(#|$)/ { next }
    /^\[.+\]$/ {
      group = substr($0, 2, length($0) - 2)
      if (groups[group]++) print "!\t[" group "] twice"
      next
    }
    /^[A-Za-z0-9-]+(\[[^=]+\])? *=/ {
      key = $0; sub(/ *=.*/, "", key)
      value = $0; sub(/^[^=]*= */, "", value)
      if (group == "") { print "!\t" key " before any group"; next }
      if (keys[group, key]++) print "!\t" key " twice in [" group "]"
      if (key !~ /\[/) print group "\t" key "\t" value
      next
    }
    { print "!\tline " NR " is no key: " $0 }
  ' "$1"
}

declare -A kv groups
file=
load() {
  file=$1
  kv=()
  groups=()
  local g k v
  while IFS=$'\t' read -r g k v; do
    if [ "$g" = "!" ]; then
      fail "$file: $k"
    else
      kv["$g"$'\t'"$k"]=$v
      groups["$g"]=1
    fi
  done < <(parse "$file")
}
value() { printf '%s' "${kv["$1"$'\t'"$2"]-}"; }
has() { [ -n "${kv["$1"$'\t'"$2"]+set}" ]; }
expect() {  # GROUP KEY VALUE
  if ! has "$1" "$2"; then
    fail "$file: [$1] has no $2 (wanted '$3')"
  elif [ "$(value "$1" "$2")" != "$3" ]; then
    fail "$file: [$1] $2 is '$(value "$1" "$2")', not '$3'"
  fi
}
# GROUP KEY: the icon it names is the app's, and in an install it is there.
icon() {
  local name
  name=$(value "$1" "$2")
  if [ "$name" != "$app" ]; then
    fail "$file: [$1] $2 is '$name', not the app's icon $app"
  elif [ -n "$icons" ] && ! compgen -G "$icons/*/apps/$name.png" >/dev/null &&
       ! compgen -G "$icons/*/apps/$name.svg" >/dev/null; then
    fail "$file: [$1] $2 $name is in no folder of $icons"
  fi
}
# What a command line does: encrypt, decrypt, or nothing meant (empty).
direction() {
  case "$1" in
    "veltrane --encrypt %F") echo encrypt ;;
    "veltrane --decrypt %F") echo decrypt ;;
  esac
}
# GROUP NAME-KEY EXEC-KEY: the direction of an action into $way, and its name must say it.
action() {
  local exec
  exec=$(value "$1" "$3")
  way=$(direction "$exec")
  if [ -z "$way" ]; then
    fail "$file: [$1] $3 '$exec' is neither 'veltrane --encrypt %F' nor 'veltrane --decrypt %F'"
  else
    expect "$1" "$2" "${way^} with Veltrane"
  fi
}
# FOLDER ENDING: its files into $listed; all must have the ending and be named as the package's.
files() {
  local f
  listed=()
  [ -d "$1" ] || { fail "$1 is missing"; return; }
  for f in "$1"/*; do
    case $(basename "$f") in
      "$app"*"$2" | veltrane*"$2") listed+=("$f") ;;
      *) fail "$f: not named $app...$2 or veltrane...$2" ;;
    esac
  done
}
declare -A found

# The desktop entry: "Open with" for any file, several at once, and the two actions.
load "$entry"
group="Desktop Entry"
expect "$group" Type Application
expect "$group" Exec "veltrane %F"
icon "$group" Icon
expect "$group" MimeType "application/x-veltrane-encrypted;application/octet-stream;"
expect "$group" Actions "encrypt;decrypt;"
for way in encrypt decrypt; do
  group="Desktop Action $way"
  expect "$group" Name "${way^} with Veltrane"
  expect "$group" Exec "veltrane --$way %F"
  icon "$group" Icon
done

# Dolphin's service menus: encrypt offered on every file, decrypt on .vlq files only.
declare -A menu_types=([encrypt]="application/octet-stream;" [decrypt]="application/x-veltrane-encrypted;")
files "$menus" .desktop
menu_files=("${listed[@]}")
for f in "${menu_files[@]}"; do
  load "$f"
  group="Desktop Entry"
  expect "$group" Type Service
  [[ ";$(value "$group" X-KDE-ServiceTypes);" == *";KonqPopupMenu/Plugin;"* ]] ||
    fail "$f: [$group] X-KDE-ServiceTypes does not list KonqPopupMenu/Plugin"
  IFS=';' read -ra ids <<<"$(value "$group" Actions)"
  [ ${#ids[@]} -gt 0 ] || fail "$f: [$group] lists no Actions"
  for id in "${ids[@]}"; do
    unset "groups[Desktop Action $id]"
    action "Desktop Action $id" Name Exec
    [ -n "$way" ] || continue
    found[menu-$way]=$((${found[menu-$way]:-0} + 1))
    icon "Desktop Action $id" Icon
    expect "$group" MimeType "${menu_types[$way]}"
  done
  for g in "${!groups[@]}"; do
    [ "$g" = "$group" ] || fail "$f: [$g] is not among the Actions"
  done
done

# Nemo's actions: encrypt on any files but folders, decrypt on .vlq files. Nemo splits the
# command line as a shell would after pasting the paths in: EscapeSpaces has it escape them.
declare -A nemo_extensions=([encrypt]="nodirs;" [decrypt]=".vlq;")
files "$actions" .nemo_action
action_files=("${listed[@]}")
for f in "${action_files[@]}"; do
  load "$f"
  group="Nemo Action"
  [ -n "${groups[$group]:-}" ] || { fail "$f: no [$group]"; continue; }
  action "$group" Name Exec
  [ -n "$way" ] && found[nemo-$way]=$((${found[nemo-$way]:-0} + 1))
  [ -n "$(value "$group" Comment)" ] || fail "$f: [$group] has no Comment"
  # Nemo replaces "%" tokens in the name and the tooltip by file names.
  [[ "$(value "$group" Name)$(value "$group" Comment)" != *%* ]] || fail "$f: [$group] Name or Comment holds a %"
  icon "$group" Icon-Name
  expect "$group" Selection NotNone
  expect "$group" EscapeSpaces true
  ! has "$group" Quote || fail "$f: [$group] Quote would keep the backslashes of names with quotes"
  ! has "$group" Active || expect "$group" Active true
  [ -z "$way" ] || expect "$group" Extensions "${nemo_extensions[$way]}"
done

for kind in menu nemo; do
  for way in encrypt decrypt; do
    [ "${found[$kind-$way]:-0}" -eq 1 ] ||
      fail "$([ $kind = menu ] && echo "$menus" || echo "$actions"): ${found[$kind-$way]:-0} $way actions, not 1"
  done
done
[ $failed -eq 0 ] || exit 1
echo "desktop_files: the desktop entry, ${#menu_files[@]} service menus and ${#action_files[@]} Nemo actions are as they should be"
