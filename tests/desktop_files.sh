#!/usr/bin/env bash
# The desktop entry, the file managers' context menus (Dolphin's service menus, Nemo's actions,
# Thunar's "Send To" entries, Caja's actions, GNOME Files' extension) and the file types: the keys
# each reader needs, every action running `veltrane --encrypt %F`, `veltrane --decrypt %F` or
# `veltrane --upgrade %F` on the files it is meant for, under its name and with the app's icon,
# the file types they name, and the file names.
# Usage: tests/desktop_files.sh [SHARE]             the sources in dist/, or an install's share/
#        tests/desktop_files.sh --validate [SHARE]  the desktop's own tools on them:
#   desktop-file-validate must say nothing on the entry and the "Send To" entries, and nothing on
#   a service menu or a Caja action but that its type and keys are not an application's; the file
#   types, made into a MIME database by update-mime-database, must name sample files by their
#   names and by their first bytes as gio sees them; GNOME Files' extension, loaded with
#   Nautilus' introspection data, must offer the entries it should and run their command lines
#   (tests/nautilus_extension.py). 77 when a tool is missing (after running the others).
set -uo pipefail

app=io.github.veltrane.Veltrane
validate=0
if [ "${1:-}" = --validate ]; then validate=1; shift; fi
if [ $# -gt 0 ]; then
  share=$(cd "$1" && pwd) || exit 1
  entry=$share/applications/$app.desktop
  menus=$share/kio/servicemenus
  actions=$share/nemo/actions
  sendto=$share/Thunar/sendto
  caja=$share/file-manager/actions
  extensions=$share/nautilus-python/extensions
  icons=$share/icons/hicolor
  types=$share/mime/packages/$app.xml
else
  dist=$(cd "$(dirname "$0")/../dist" && pwd) || exit 1
  entry=$dist/$app.desktop
  menus=$dist/servicemenus
  actions=$dist/nemo
  sendto=$dist/thunar
  caja=$dist/caja
  extensions=$dist/nautilus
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
    # Thunar's "Send To" entries are applications.
    before=$faults
    for f in "$sendto"/*.desktop; do
      if ! said=$(desktop-file-validate "$f" 2>&1) || [ -n "$said" ]; then
        printf '%s\n' "$said"
        fail "desktop-file-validate is not silent on $f"
      fi
    done
    [ $faults -gt $before ] || echo "desktop_files: desktop-file-validate says nothing on the \"Send To\" entries"
    # It knows applications only: of a service menu's and a Caja action's, the type and the keys
    # that only Dolphin or Caja reads are expected (the rest of a Caja action is checked below);
    # anything else it says (a bad line, field code or quote) is a fault.
    before=$faults
    for f in "$menus"/*.desktop "$caja"/*.desktop; do
      said=$(desktop-file-validate "$f" 2>&1 | grep -vF -e 'required key "Name" in group "Desktop Entry" is not present' \
        -e 'key "MimeType" is present in group "Desktop Entry", but the type is "Service"' \
        -e 'key "Actions" is present in group "Desktop Entry", but the type is "Service"' \
        -e 'value "Action" for key "Type" in group "Desktop Entry" is not a registered type value' \
        -e 'file contains key "Tooltip" in group "Desktop Entry", but keys extending the format should start with "X-"' \
        -e 'file contains key "Profiles" in group "Desktop Entry", but keys extending the format should start with "X-"')
      if [ -n "$said" ]; then
        printf '%s\n' "$said"
        fail "desktop-file-validate finds more than the type to fault in $f"
      fi
    done
    [ $faults -gt $before ] || echo "desktop_files: desktop-file-validate finds nothing else in the service menus and Caja's actions"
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

  # GNOME Files' extension, as nautilus-python runs it: in Debian's python3 (where python3-gi
  # is), with Nautilus' introspection data; its own test says when that is missing.
  python=/usr/bin/python3
  [ -x "$python" ] || python=$(command -v python3) || python=
  if [ -z "$python" ]; then
    echo "desktop_files: python3 is missing (apt-get install python3-gi gir1.2-nautilus-4.0): GNOME Files' extension not tried"
    skipped=1
  else
    status=0
    PYTHONDONTWRITEBYTECODE=1 "$python" "$(dirname "$0")/nautilus_extension.py" "$extensions/veltrane.py" || status=$?
    case $status in
      0) ;;
      77) skipped=1 ;;
      *) fail "GNOME Files' extension $extensions/veltrane.py does not do what it should" ;;
    esac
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
      print group "\t" key "\t" value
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
# GROUP NAME-KEY EXEC-KEY [NAME-GROUP]: the action into $way (empty when its line is none of
# them), and its name (in GROUP, or in NAME-GROUP) must say it.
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
    expect "${4:-$1}" "$2" "${names[$way]}"
    local l
    for l in "${languages[@]}"; do
      expect "${4:-$1}" "$2[$l]" "${localized[$way.$l]}"
    done
  fi
}
# The file types that $types defines; every one named in an entry must be among them or be
# the type of any file (Caja's "all/allfiles": any but folders).
mapfile -t defined < <(grep -oE '<mime-type type="[^"]+"' "$types" | sed -E 's/.*type="([^"]+)"/\1/')
[ ${#defined[@]} -gt 0 ] || fail "$types defines no file type"
known_types() {  # GROUP KEY
  local t
  IFS=';' read -ra named <<<"$(value "$1" "$2")"
  for t in "${named[@]}"; do
    [ "$t" = application/octet-stream ] || [ "$t" = all/allfiles ] || [[ " ${defined[*]} " == *" $t "* ]] ||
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
# The entries' names in each language, which every menu below carries as well.
languages=(de es fr ja pt_BR)
declare -A localized
for way in "${ways[@]}"; do
  group="Desktop Action $way"
  expect "$group" Name "${names[$way]}"
  expect "$group" Exec "${commands[$way]}"
  icon "$group" Icon
  for l in "${languages[@]}"; do
    has "$group" "Name[$l]" || fail "$entry: [$group] has no Name[$l]"
    localized[$way.$l]=$(value "$group" "Name[$l]")
  done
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

# Thunar's "Send To" entries: applications, offered where every selected file has one of the
# types, the types as for Dolphin but encrypt's: Thunar matches types exactly, not their parents,
# so encrypt names none (and is offered on anything). Thunar hands the paths over as separate
# arguments.
files "$sendto" .desktop
sendto_files=("${listed[@]}")
for f in "${sendto_files[@]}"; do
  load "$f"
  group="Desktop Entry"
  for g in "${!groups[@]}"; do
    [ "$g" = "$group" ] || fail "$f: [$g]: Thunar reads [$group] only"
  done
  expect "$group" Type Application
  action "$group" Name Exec
  [ -n "$way" ] && found[sendto-$way]=$((${found[sendto-$way]:-0} + 1))
  icon "$group" Icon
  if [ "$way" = encrypt ]; then
    ! has "$group" MimeType || fail "$f: MimeType: Thunar would offer it on those exact types only"
  elif [ -n "$way" ]; then
    expect "$group" MimeType "${menu_types[$way]}"
  fi
  known_types "$group" MimeType
  ! has "$group" Hidden || expect "$group" Hidden false  # true hides the entry
done

# Caja's actions: one profile each, on local files only, one or more at once; encrypt on any
# files but folders, decrypt on .vlq and age files, upgrade on .vlq files. Caja ignores keys it
# does not know, and a condition under a misspelt key offers the entry everywhere: only these
# keys may be there.
declare -A caja_types=([encrypt]="all/allfiles;" [decrypt]="$vlq_type;$age_type;" [upgrade]="$vlq_type;")
caja_keys=" Type Name Tooltip Icon Profiles "
caja_profile_keys=" MimeTypes Schemes SelectionCount Exec "
files "$caja" .desktop
caja_files=("${listed[@]}")
for f in "${caja_files[@]}"; do
  load "$f"
  group="Desktop Entry"
  expect "$group" Type Action
  [ -n "$(value "$group" Tooltip)" ] || fail "$f: [$group] has no Tooltip"
  icon "$group" Icon
  profile=$(value "$group" Profiles)
  if [[ ! $profile =~ ^[A-Za-z0-9-]+\;$ ]]; then
    fail "$f: [$group] Profiles is '$profile', not one profile"
    continue
  fi
  profile="X-Action-Profile ${profile%;}"
  for g in "${!groups[@]}"; do
    [ "$g" = "$group" ] || [ "$g" = "$profile" ] || fail "$f: [$g] is not its profile"
  done
  [ -n "${groups[$profile]:-}" ] || { fail "$f: no [$profile]"; continue; }
  for k in "${!kv[@]}"; do
    key=${k#*$'\t'}
    case ${k%%$'\t'*} in
      "$group") [[ $caja_keys == *" ${key%%[*} "* ]] || fail "$f: [$group] $key is none of$caja_keys" ;;
      "$profile") [[ $caja_profile_keys == *" ${k#*$'\t'} "* ]] || fail "$f: [$profile] ${k#*$'\t'} is none of$caja_profile_keys" ;;
    esac
  done
  action "$profile" Name Exec "$group"
  [ -n "$way" ] && found[caja-$way]=$((${found[caja-$way]:-0} + 1))
  [ -z "$way" ] || expect "$profile" MimeTypes "${caja_types[$way]}"
  known_types "$profile" MimeTypes
  expect "$profile" Schemes "file;"
  expect "$profile" SelectionCount ">0"
done

# GNOME Files' extension: the one Python file that nautilus-python loads, which Python can at
# least read without Nautilus (desktop_files --validate runs it).
files "$extensions" .py
if [ ${#listed[@]} -ne 1 ] || [ "$(basename "${listed[0]:-}")" != veltrane.py ]; then
  fail "$extensions: ${listed[*]:-nothing}, not veltrane.py alone"
elif ! python=$(command -v /usr/bin/python3 python3 | head -n 1) || [ -z "$python" ]; then
  echo "desktop_files: python3 is missing: ${listed[0]} not read"
else
  said=$("$python" -c 'import ast, sys; ast.parse(open(sys.argv[1], "rb").read(), sys.argv[1])' "${listed[0]}" 2>&1) ||
    { printf '%s\n' "$said"; fail "${listed[0]} is no Python that python3 reads"; }
fi

declare -A where=([menu]=$menus [nemo]=$actions [sendto]=$sendto [caja]=$caja)
for kind in menu nemo sendto caja; do
  for way in "${ways[@]}"; do
    [ "${found[$kind-$way]:-0}" -eq 1 ] ||
      fail "${where[$kind]}: ${found[$kind-$way]:-0} $way actions, not 1"
  done
done
[ $faults -eq 0 ] || exit 1
echo "desktop_files: the desktop entry, ${#menu_files[@]} service menus, ${#action_files[@]} Nemo actions, ${#sendto_files[@]} \"Send To\" entries, ${#caja_files[@]} Caja actions and GNOME Files' extension are as they should be"
