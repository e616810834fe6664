# Sourced by the tests that show the real windows: start_virtual_display NAME FOLDER starts an
# Xvfb of its own and sets display (":N") and xvfb (its process, for the caller's cleanup).
# Xvfb takes a free display number itself and says which: no race with another run.
start_virtual_display() {
  local name=$1 folder=$2 said
  exec {said}>"$folder/display"
  Xvfb -displayfd "$said" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  exec {said}>&-
  for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.1; done
  [ -s "$folder/display" ] || { echo "$name: Xvfb did not start"; exit 1; }
  display=:$(head -n 1 "$folder/display")
}
