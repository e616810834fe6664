#!/usr/bin/env bash
# Runs the pseudo-locale test (tests/test_pseudo_locale.cpp) on a virtual display of its own with
# a window manager, as the windows show on a desktop. Skips (77) when Xvfb is not installed.
#   tests/pseudo_locale.sh TEST-PROGRAM [GTEST-OPTIONS...]
set -euo pipefail
. "$(dirname "$0")/virtual_display.sh"
program=$(realpath "${1:?usage: tests/pseudo_locale.sh TEST-PROGRAM [GTEST-OPTIONS...]}")
shift
command -v Xvfb >/dev/null || { echo "pseudo_locale: Xvfb is not installed (scripts/bootstrap installs it)"; exit 77; }

work=$(mktemp -d)
cleanup() {
  [ -z "${wm:-}" ] || kill "$wm" 2>/dev/null || true
  [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
start_virtual_display pseudo_locale "$work"

mkdir -p "$work/runtime" "$work/config"
chmod 700 "$work/runtime"
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8
# Frames, placement and focus as a desktop gives them, where openbox is installed.
if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  sleep 0.5
else
  echo "pseudo_locale: openbox is not installed; the windows are shown without a window manager"
fi
"$program" "$@" </dev/null
