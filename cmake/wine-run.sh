#!/bin/bash
# Runs a Windows program under 32-bit wine in the given prefix (the mingw
# build's emulator for ctest). Owns the prefix and its persistent wineserver:
# made on first use, stopped only by "stop".
#   wine-run.sh PREFIX start            make the prefix, start the server
#   wine-run.sh PREFIX stop             stop this prefix's server
#   wine-run.sh PREFIX PROGRAM [ARGS]   run PROGRAM, starting the server first if needed
set -u

if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX start|stop|PROGRAM [ARGS...]" >&2
  exit 64
fi
prefix=$(realpath -m -- "$1")
shift
export WINEPREFIX=$prefix
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko install prompts, no debugger window on a crash.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

quiet() { "$@" </dev/null >/dev/null 2>&1; }

# A server that is started from inside ctest, and the services that wine
# starts with it, inherit ctest's output pipes and ctest then waits for them
# to end, which a persistent server never does. So the server and the first
# wine process are started here with no pipe, in their own session; later
# programs find both running and leave nothing behind.
ensure_server() {
  local rc started=0
  if [ -f "$prefix/system.reg" ]; then
    quiet wineserver -p
    rc=$?
    [ $rc -eq 2 ] && return 0 # already running
    [ $rc -eq 0 ] && started=1
  fi
  mkdir -p "$(dirname "$prefix")" || return 1
  exec 9>"$prefix.lock" || return 1
  flock 9
  if [ ! -f "$prefix/system.reg" ]; then
    quiet setsid -w wineboot -i
    # The registry files are written when that short-lived server ends.
    quiet wineserver -w
    if [ ! -f "$prefix/system.reg" ]; then
      echo "wine-run: could not make the wine prefix $prefix" >&2
      exec 9>&-
      return 1
    fi
  fi
  quiet wineserver -p
  rc=$?
  case $rc in
  0) started=1 ;;
  2) ;;
  *)
    echo "wine-run: wineserver -p failed with status $rc for $prefix" >&2
    exec 9>&-
    return 1
    ;;
  esac
  if [ $started -eq 1 ]; then
    quiet setsid -w wine cmd /c exit
  fi
  exec 9>&-
  return 0
}

case $1 in
start)
  ensure_server
  exit $?
  ;;
stop)
  # Wait for it to end, so that the prefix may be removed right after.
  quiet wineserver -k
  quiet wineserver -w
  exit 0
  ;;
esac

ensure_server || exit 1
exec wine "$@"
