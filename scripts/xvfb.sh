# Sourced by the scripts that need a private X server.
# start_xvfb FIRST LAST: starts Xvfb on the first free display number in
# FIRST..LAST, sets xvfb_pid and exports DISPLAY; returns 1 when none came up.
start_xvfb() {
  local n
  xvfb_pid=
  for n in $(seq "$1" "$2"); do
    { [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; } && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
      export DISPLAY=":$n"
      return 0
    fi
    xvfb_pid=
  done
  return 1
}

# wait_exit PID TRIES: waits up to TRIES tenths of a second for the child PID
# to end and sets exit_code to its status (left empty while it still runs).
wait_exit() {
  exit_code=
  for _ in $(seq "$2"); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1"
      exit_code=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# stop_started: kills, where they are set, the console feeder, the program
# and the X server that a script started (feeder_pid, teldra_pid, xvfb_pid).
stop_started() {
  [ -n "${feeder_pid:-}" ] && kill "$feeder_pid" 2>/dev/null
  [ -n "${teldra_pid:-}" ] && kill "$teldra_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  return 0
}

# use_work_folder KEEP NAME: sets work to the folder KEEP (kept afterwards)
# or, when KEEP is empty, to a new folder /tmp/NAME.XXXXXX removed at exit;
# at exit the programs the script started stop too.
use_work_folder() {
  keep_work=$1
  work=${1:-$(mktemp -d "/tmp/$2.XXXXXX")}
  mkdir -p "$work"
  teldra_pid=
  trap 'stop_started; [ -z "$keep_work" ] && rm -rf "$work"; true' EXIT
}

# bench_options NAME "$@": the alternated-round timing scripts' options
# --rounds R, --cores LIST and --keep DIR; sets rounds (default 3), cores
# (BENCH_CORES or 0-10) and keep, or ends the script with its usage line. A
# script that set rounds or cores before keeps them as its defaults. Its own
# options go in bench_values ("--nx N --ny N": each sets the variable of its
# name, nx) and bench_flags ("--convert-only": sets convert_only=1).
bench_options() {
  local name=$1 option var
  shift
  rounds=${rounds:-3}
  cores=${cores:-${BENCH_CORES:-0-10}}
  keep=
  while [ $# -gt 0 ]; do
    option=$1
    var=${option#--}
    var=${var//-/_}
    case " --rounds R --cores LIST --keep DIR ${bench_values:-} " in
      *" $option "[A-Z]*) [ $# -ge 2 ] || bench_usage "$name"; printf -v "$var" '%s' "$2"; shift ;;
      *)
        case " ${bench_flags:-} " in
          *" $option "*) printf -v "$var" '%s' 1 ;;
          *) bench_usage "$name" ;;
        esac ;;
    esac
    shift
  done
}

bench_usage() {
  local values="" flags=""
  [ -z "${bench_values:-}" ] || values=$(printf ' [%s %s]' $bench_values)
  [ -z "${bench_flags:-}" ] || flags=" [${bench_flags// /] [}]"
  echo "usage: $1 [--rounds R] [--cores LIST] [--keep DIR]$values$flags" >&2
  exit 2
}

# first_frame KIND TELDRA ARGS...: starts TELDRA with ARGS on the cores in
# $cores (standard input empty, its console to echo.txt) and appends
# "KIND seconds-to-the-end-of-the-first-frame frame-ms" to $times
# (TELDRA_FRAME_LOG: glFinish, then the time); returns 1 when no frame came.
first_frame() {
  local kind=$1 exe=$2 log="$work/frames.log" start frame
  shift 2
  rm -f "$log" echo.txt
  start=$(date +%s.%N)
  TELDRA_FRAME_LOG="$log" taskset -c "$cores" "$exe" "$@" >echo.txt 2>&1 </dev/null &
  teldra_pid=$!
  local deadline=$((SECONDS + 300))
  while [ ! -s "$log" ]; do
    if [ $SECONDS -ge $deadline ] || ! kill -0 "$teldra_pid" 2>/dev/null; then
      echo "$kind: teldra drew no frame:" >&2
      cat echo.txt >&2
      return 1
    fi
    sleep 0.01
  done
  frame=$(head -n 1 "$log")
  kill "$teldra_pid" 2>/dev/null || true
  wait "$teldra_pid" 2>/dev/null || true
  teldra_pid=
  python3 -c "import sys; print(sys.argv[1], '%.3f' % (float(sys.argv[2]) - float(sys.argv[3])), sys.argv[4])" \
    "$kind" "${frame##* at }" "$start" "$(echo "$frame" | awk '{print $4}')" >>"$times"
  rm -f echo.txt
}

# pvbatch_display FIRST LAST: a private X server (FIRST..LAST) for pvbatch,
# whose Debian build draws through X, named in pv_display; DISPLAY is unset
# again so that nothing else uses it, and Mesa's llvmpipe draws on 2 threads.
# Ends the script when no server came up.
pvbatch_display() {
  start_xvfb "$1" "$2" || { echo "bench: could not start Xvfb for pvbatch" >&2; exit 1; }
  pv_display=$DISPLAY
  unset DISPLAY
  export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2
}
