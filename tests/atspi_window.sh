#!/usr/bin/env bash
# Runs tests/atspi_window.py against PROGRAM on a virtual display of its own, with a session bus
# and an accessibility bus of its own, the settings in a folder of its own, and an xdg-open that
# records what it is asked to open. Skips (77) when a tool it needs is missing.
#   tests/atspi_window.sh PROGRAM FAULT-SHIM
set -euo pipefail
. "$(dirname "$0")/virtual_display.sh"
program=$(realpath "${1:?usage: tests/atspi_window.sh PROGRAM FAULT-SHIM}")
shim=$(realpath "${2:?usage: tests/atspi_window.sh PROGRAM FAULT-SHIM}")
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool dbus-run-session /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "atspi_window: $tool is not installed (scripts/bootstrap installs it)"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
  { echo "atspi_window: python3-pyatspi is not installed (scripts/bootstrap installs it)"; exit 77; }

work=$(mktemp -d)

cleanup() {
  [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
start_virtual_display atspi_window "$work"

mkdir -p "$work/bin" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" > "%s/opened.txt"\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"

# The texts it looks for are the English ones, whatever the locale of whoever runs it.
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
export DISPLAY=$display XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
export PATH=$work/bin:$PATH QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
# The file to encrypt is read slowly enough for the progress window to be looked at.
export VELTRANE_PROGRAM_PRELOAD=$shim VELTRANE_FAULT=slowname:60000:.slow
# A sanitizer build of the program takes the preloaded library after its runtime.
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:verify_asan_link_order=0
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  launcher=$!
  sleep 1
  status=0
  /usr/bin/python3 "$0" "$1" "$2" || status=$?
  kill $launcher 2>/dev/null || true
  exit $status
' "$here/atspi_window.py" "$program" "$work" 2> >(grep -v "Failed to set fd limit" >&2)
