# Helpers for the editors' sessions under Xvfb: a window manager, waits for
# windows, clicks and drags by xdotool, screenshots, pixel comparison. State:
# the window manager's process id.
fail() {
  echo "FAILED: $*" >&2
  [[ -n ${app:-} ]] && stop_process "$app"
  stop_desktop
  exit 1
}
start_desktop() {
  openbox >/dev/null 2>&1 &
  desktop=$!
  sleep 1
}
stop_desktop() { [[ -n ${desktop:-} ]] && stop_process "$desktop"; desktop=; }
# Ends a process started here, and its children, by id; one that does not
# end on a request within five seconds is killed.
stop_process() {
  local pid=$1 child i
  for child in $(pgrep -P "$pid" 2>/dev/null); do stop_process "$child"; done
  kill "$pid" 2>/dev/null
  for ((i = 0; i < 25; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}
wait_window() {
  local name=$1 seconds=$2 i
  for ((i = 0; i < seconds * 5; ++i)); do
    xdotool search --name "$name" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}
click() {
  xdotool mousemove "$1" "$2" click 1
  sleep 0.8
}
drag() {
  xdotool mousemove "$1" "$2" mousedown 1 sleep 0.3 mousemove $(($1 + 30)) $(($2 + 90)) sleep 0.3 \
    mousemove $(($3 - 10)) $(($4 - 10)) sleep 0.3 mousemove "$3" "$4" sleep 0.6 mouseup 1
  sleep 2
}
# Ctrl+S, answer the save dialog titled TITLE with PATH, and wait for the
# file to be written; then the editor and the desktop are stopped.
save_and_quit() {
  local title=$1 path=$2
  xdotool key ctrl+s
  wait_window "$title" 20 || fail "no $title dialog"
  sleep 2
  xdotool type --delay 40 "$path"
  xdotool key Return
  for _ in $(seq 50); do [[ -s $path ]] && break; sleep 0.2; done
  sleep 1
  stop_process "$app"
  stop_desktop
}

# melt 7.12's avformat consumer starts its thread before it marks itself
# running: a thread that looks first (on a busy machine the starting thread
# can lose the processor in between) ends before its first frame, and melt
# exits 0 having written nothing. Such a run is run again; one that wrote
# FRAME or failed is kept as it came.   melt_render FRAME MELT-ARGUMENTS...
melt_render() {
  local frame=$1 status
  shift
  for _ in 1 2 3 4 5; do
    melt "$@" </dev/null
    status=$?
    [[ $status -ne 0 || -e $frame ]] && return "$status"
  done
  return 0
}
shot() { xwd -root 2>/dev/null | convert xwd:- "$1" 2>/dev/null; }
# The two PNGs' RGBA bytes are equal.
same_pixels() {
  ffmpeg -nostdin -v error -y -i "$1" -f rawvideo -pix_fmt rgba "$1.rgba" &&
    ffmpeg -nostdin -v error -y -i "$2" -f rawvideo -pix_fmt rgba "$2.rgba" &&
    cmp -s "$1.rgba" "$2.rgba"
}
# The first PNG is the second laid over opaque black, as an editor's track
# compositing does (each channel × alpha / 255 to the nearest, alpha 255).
same_over_black() {
  ffmpeg -nostdin -v error -y -i "$1" -f rawvideo -pix_fmt rgba "$1.rgba" &&
    ffmpeg -nostdin -v error -y -i "$2" -f rawvideo -pix_fmt rgba "$2.rgba" &&
    python3 - "$1.rgba" "$2.rgba" <<'END'
import sys
shown, lit = (open(p, 'rb').read() for p in sys.argv[1:3])
if len(shown) != len(lit):
    sys.exit(1)
over = bytearray(len(lit))
for i in range(0, len(lit), 4):
    a = lit[i + 3]
    for k in range(3):
        over[i + k] = (lit[i + k] * a * 2 + 255) // 510
    over[i + 3] = 255
sys.exit(0 if bytes(over) == shown else 1)
END
}
