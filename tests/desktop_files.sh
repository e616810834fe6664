#!/usr/bin/env bash
# The desktop entry, the file managers' context menus (Dolphin's service menus, Nemo's actions)
# and the file types: the keys each reader needs, every action running `veltrane --encrypt %F`,
# `veltrane --decrypt %F` or `veltrane --upgrade %F` on the files it is meant for, under its name
# and with the app's icon, the file types they name, and the file names.
# Usage: tests/desktop_files.sh [SHARE]             the sources in dist/, or an install's share/
#        tests/desktop_files.sh --validate [SHARE]  the desktop's own tools on them:
#   desktop-file-validate must say nothing on the entry, and nothing on a service menu but that
#   its type is KDE's; the file types, made into a MIME database by update-mime-database, must
#   name sample files by their names and by their first bytes as gio sees them. 77 when a tool
#   is missing (after running the others).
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
  types=$share/mime/packages/$app.xml
else
  dist=$(cd "$(dirname "$0")/../dist" && pwd) || exit 1
  entry=$dist/$app.desktop
  menus=$dist/servicemenus
  actions=$dist/nemo
  icons=  # installed by app/ under the app's name
  types=$dist/veltrane-mime.xml
fi
age_type=application/x-age-encrypted
vlq_type=application/x-veltrane-encrypted

faults=0
fail() { echo "desktop_files: $*" >&2; faults=$((faults + 1)); }

if [ $validate -eq 1 ]; then
  skipped=0
  if ! command -v desktop-file-validate >/dev/null; then
    echo "desktop_files: desktop-file-validate is missing (apt-get install desktop-file-utils): entries not validated"
    skipped=1
  else
    if ! said=$(desktop-file-validate "$entry" 2>&1) || [ -n "$said" ]; then
      printf '%s\n' "$said"
      fail "desktop-file-validate is not silent on $entry"
    else
      echo "desktop_files: desktop-file-validate says nothing on $(basename "$entry")"
    fi
    # It knows applications only: of a service menu's, the keys that only Dolphin reads are
    # expected; anything else it says (a bad line, field code or quote) is a fault.
    before=$faults
    for f in "$menus"/*.desktop; do
      said=$(desktop-file-validate "$f" 2>&1 | grep -vF -e 'required key "Name" in group "Desktop Entry" is not present' \
        -e 'key "MimeType" is present in group "Desktop Entry", but the type is "Service"' \
        -e 'key "Actions" is present in group "Desktop Entry", but the type is "Service"')
      if [ -n "$said" ]; then
        printf '%s\n' "$said"
        fail "desktop-file-validate finds more than the service type to fault in $f"
      fi
    done
    [ $faults -gt $before ] || echo "desktop_files: desktop-file-validate finds nothing else in the service menus"
  fi

  # The file types as the desktop looks them up: a MIME database of their own in a data folder
  # that comes before the system's, and gio asking it about sample files.
  if ! command -v update-mime-database >/dev/null || ! command -v gio >/dev/null; then
    echo "desktop_files: update-mime-database or gio is missing (apt-get install shared-mime-info libglib2.0-bin): file types not checked"
    skipped=1
  else
    data=$(mktemp -d)
    trap 'rm -rf "$data"' EXIT
    mkdir -p "$data/mime/packages" "$data/files"
    cp "$types" "$data/mime/packages/$app.xml"
    # It reports a fault in the file (an unknown match type, a bad offset) and still succeeds.
    if ! said=$(XDG_DATA_HOME=$data update-mime-database "$data/mime" 2>&1) || [ -n "$said" ]; then
      printf '%s\n' "$said"
      fail "update-mime-database does not take $types silently"
    fi
    # An age file's first line, then stanza lines and binary bytes, as the format has them.
    binary=$'\307\001\201\377\033\376'
    header=$'age-encryption.org/v1\n-> scrypt 2R7BcoT0NKD8NyTq8YaLcw 18\nYdXZ2Rm1cF3z0b8uQqLx0Tk6eIoVpmN0zS7xZ9sE2yE\n--- lnGQ8JdPzRAkj0jUcMbKDmGlcQm0nFqE1wP0qVt3yUs\n'
    armoured="-----BEGIN AGE ENCRYPTED FILE-----
$(printf '%s%s' "$header" "$binary" | base64 -w 64)
-----END AGE ENCRYPTED FILE-----"
    # NAME, CONTENTS, and the type gio must give it ("!TYPE": any but that one). gio gives an
    # empty file "text/plain" whatever its name, so none is empty; and it looks inside only
    # when the name says nothing.
    cases=(
      "report.pdf.age" "$binary"                      "$age_type"
      "REPORT.AGE"     "$binary"                      "$age_type"
      "notes-age"      "$binary"                      "!$age_type"
      "report.vlq"     "$binary"                      "$vlq_type"
      "noext"          "$header$binary"               "$age_type"
      "armoured"       "$armoured"                    "$age_type"
      "later"          "x$header$binary"              "!$age_type"
      "version-10"     "age-encryption.org/v10${header#*v1}$binary" "!$age_type"
      "no-newline"     "age-encryption.org/v1 $binary" "!$age_type"
      "pgp"            $'-----BEGIN PGP MESSAGE-----\n\nhQEMA\n-----END PGP MESSAGE-----\n' "!$age_type"
    )
    before=$faults
    for ((i = 0; i < ${#cases[@]}; i += 3)); do
      name=${cases[i]} want=${cases[i + 2]}
      printf '%s' "${cases[i + 1]}" > "$data/files/$name"
      got=$(XDG_DATA_HOME=$data gio info -a standard::content-type "$data/files/$name" 2>&1 |
        sed -n 's/^ *standard::content-type: //p')
      if [ -z "$got" ]; then
        fail "gio gives no type for $name"
      elif [[ $want == !* ]]; then
        [ "$got" != "${want#!}" ] || fail "gio takes $name for ${want#!}"
      else
        [ "$got" = "$want" ] || fail "gio takes $name for $got, not $want"
      fi
    done
    [ $faults -gt $before ] || echo "desktop_files: gio names $((${#cases[@]} / 3)) sample files by the file types as it should"
  fi
  [ $faults -eq 0 ] || exit 1
  [ $skipped -eq 0 ] || exit 77
  exit 0
fi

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
# The actions, the command line of each, and its name. The desktop and the file managers run
# the line as the program and its arguments, no shell between: the files are %F, one argument
# each, and nothing else may be on it.
ways=(encrypt decrypt upgrade)
declare -A commands=([encrypt]="veltrane --encrypt %F" [decrypt]="veltrane --decrypt %F"
                     [upgrade]="veltrane --upgrade %F")
declare -A names=([encrypt]="Encrypt with Veltrane" [decrypt]="Decrypt with Veltrane"
                  [upgrade]="Upgrade to age with Veltrane")
# GROUP NAME-KEY EXEC-KEY: the action into $way (empty when its line is none of them), and its
# name must say it.
action() {
  local exec w
  exec=$(value "$1" "$3")
  way=
  for w in "${ways[@]}"; do
    [ "$exec" = "${commands[$w]}" ] && way=$w
  done
  if [ -z "$way" ]; then
    fail "$file: [$1] $3 '$exec' is none of '${commands[encrypt]}', '${commands[decrypt]}', '${commands[upgrade]}'"
  else
    expect "$1" "$2" "${names[$way]}"
  fi
}
# The file types that $types defines; every one named in an entry must be among them or be
# the type of any file.
mapfile -t defined < <(grep -oE '<mime-type type="[^"]+"' "$types" | sed -E 's/.*type="([^"]+)"/\1/')
[ ${#defined[@]} -gt 0 ] || fail "$types defines no file type"
known_types() {  # GROUP KEY
  local t
  IFS=';' read -ra named <<<"$(value "$1" "$2")"
  for t in "${named[@]}"; do
    [ "$t" = application/octet-stream ] || [[ " ${defined[*]} " == *" $t "* ]] ||
      fail "$file: [$1] $2 names $t, which $types does not define"
  done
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

# The desktop entry: "Open with" for any file, several at once, and the three actions.
load "$entry"
group="Desktop Entry"
expect "$group" Type Application
expect "$group" Exec "veltrane %F"
icon "$group" Icon
expect "$group" MimeType "$vlq_type;$age_type;application/octet-stream;"
known_types "$group" MimeType
expect "$group" Actions "encrypt;decrypt;upgrade;"
for way in "${ways[@]}"; do
  group="Desktop Action $way"
  expect "$group" Name "${names[$way]}"
  expect "$group" Exec "${commands[$way]}"
  icon "$group" Icon
done

# Dolphin's service menus: encrypt offered on every file, decrypt on .vlq and age files only,
# upgrade on .vlq files only.
declare -A menu_types=([encrypt]="application/octet-stream;" [decrypt]="$vlq_type;$age_type;"
                       [upgrade]="$vlq_type;")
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
    known_types "$group" MimeType
  done
  for g in "${!groups[@]}"; do
    [ "$g" = "$group" ] || fail "$f: [$g] is not among the Actions"
  done
done

# Nemo's actions: encrypt on any files but folders, decrypt on .vlq and .age files, upgrade on
# .vlq files. Nemo splits the command line as a shell would after pasting the paths in:
# EscapeSpaces has it escape them.
declare -A nemo_extensions=([encrypt]="nodirs;" [decrypt]=".vlq;.age;" [upgrade]=".vlq;")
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
  for way in "${ways[@]}"; do
    [ "${found[$kind-$way]:-0}" -eq 1 ] ||
      fail "$([ $kind = menu ] && echo "$menus" || echo "$actions"): ${found[$kind-$way]:-0} $way actions, not 1"
  done
done
[ $faults -eq 0 ] || exit 1
echo "desktop_files: the desktop entry, ${#menu_files[@]} service menus and ${#action_files[@]} Nemo actions are as they should be"
