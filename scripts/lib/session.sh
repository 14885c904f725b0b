# shellcheck shell=bash
# The private desktop session that scripts/test and scripts/run --headless run in: a session bus
# of its own with a throw-away HOME and an unlocked keyring, and an X server on a free display
# with a window manager and a tray host. Sourced, not run.
#
#   qst_session_enter MARKER COMMAND...  runs COMMAND (normally the calling script again) inside
#                                        a private session bus with a throw-away HOME, MARKER=1 set
#                                        in its environment, and exits with its status
#   qst_session_start                    inside that bus: unlocks a new keyring, starts Xvfb,
#                                        openbox and trayer, exports DISPLAY, and returns once the
#                                        window manager and the tray host are up; they are stopped
#                                        when the script exits
#   qst_session_pids                     the processes stopped at exit; a script may add its own

qst_session_enter() {
  local marker=$1
  shift
  qst_session_home=$(mktemp -d)
  trap 'rm -rf "$qst_session_home"' EXIT
  mkdir -m 700 "$qst_session_home/run"
  # Without the DISPLAY of the session it is started from: the bus starts the accessibility bus's
  # launcher with its own environment, and a launcher that knows a display publishes its bus's
  # address on that display's root window, where every program on that display (other sessions'
  # tests, a person's desktop) would take it for theirs.
  HOME="$qst_session_home" XDG_RUNTIME_DIR="$qst_session_home/run" XDG_CONFIG_HOME="$qst_session_home/.config" \
    XDG_DATA_HOME="$qst_session_home/.local/share" XDG_CACHE_HOME="$qst_session_home/.cache" \
    env -u DISPLAY "$marker=1" dbus-run-session -- "$@"
  exit $?
}

qst_session_pids=()

# Stops the processes given that are still this shell's children, and waits for each to end. A
# process that ended on its own may have been reaped, and its number taken by another program (a
# test run starts thousands of processes, and their numbers wrap round within minutes): that
# program, perhaps another test's X server, is left alone.
qst_session_kill() {
  local pid key value mine=()
  for pid in "$@"; do
    while read -r key value; do
      if [ "$key" = PPid: ]; then
        [ "$value" = "$BASHPID" ] && mine+=("$pid")
        break
      fi
    done <"/proc/$pid/status" 2>/dev/null || true
  done
  for pid in "${mine[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${mine[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}

qst_session_stop() {
  qst_session_kill "${qst_session_pids[@]}" "${qst_session_desktop_pids[@]}"
}

qst_session_start() {
  trap qst_session_stop EXIT

  # The keyring: a login keyring made and unlocked with a throw-away password.
  printf '%s' "quellstay-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null

  # An X server on a free display, a window manager and a tray host. On a crowded machine one of
  # them now and then never comes up (seen with many desktops starting at once): that desktop is
  # stopped and another one started, three times at most.
  local attempt
  for attempt in 1 2 3; do
    if qst_session_start_desktop "$attempt"; then
      return 0
    fi
    qst_session_stop_desktop
  done
  echo "No desktop came up after 3 tries; what their programs said:" >&2
  tail -n 20 "$HOME"/desktop-*.log >&2 2>/dev/null || true
  exit 1
}

# The desktop's own processes, apart from the keyring (whose daemon ends with the session bus).
# Those of a desktop that did not come up are forgotten once stopped: their numbers soon belong to
# other processes (a test run starts thousands), which a later stop must not kill.
qst_session_desktop_pids=()

qst_session_stop_desktop() {
  qst_session_kill "${qst_session_desktop_pids[@]}"
  qst_session_desktop_pids=()
}

# Starts Xvfb, openbox and trayer (try number `attempt`, whose output goes to
# $HOME/desktop-<attempt>-<program>.log); true once all three are up. The screen is 1280 x 1024
# pixels, or $QST_SCREEN_SIZE (such as 1366x768).
qst_session_start_desktop() {
  local attempt=$1 log="$HOME/desktop-$1"
  local display_pipe="$HOME/display-$attempt" display=
  # The screen's memory, what a monitor would show, kept in a file that tests read
  # ($QST_SCREEN_MEMORY, an XWD picture): GetImage on the root is only a picture of it.
  local screen_dir="$HOME/screen-$attempt"
  mkdir -p "$screen_dir"
  # Xvfb writes its display's number once it takes connections: read through a pipe, it is waited
  # for without looking again and again (dozens of desktops start at once in a test run, and each
  # look costs a process). An Xvfb that ends first ends the read.
  mkfifo "$display_pipe"
  Xvfb -displayfd 5 -screen 0 "${QST_SCREEN_SIZE:-1280x1024}x24" -nolisten tcp -fbdir "$screen_dir" 5>"$display_pipe" >"$log-Xvfb.log" 2>&1 &
  qst_session_remember $!
  read -r -t 30 display <"$display_pipe" || true
  rm -f "$display_pipe"
  if [ -z "$display" ]; then
    echo "Xvfb did not start (try $attempt)" >&2
    return 1
  fi
  DISPLAY=":$display"
  export DISPLAY
  QST_SCREEN_MEMORY="$screen_dir/Xvfb_screen0"
  export QST_SCREEN_MEMORY
  # A window shown before the window manager runs is not managed, and an icon put in the tray
  # before the tray host runs has nowhere to go: each is waited for. openbox names itself on the
  # root window; the tray host starts after it, so that openbox manages its panel, which is then
  # the first window in openbox's list (a panel mapped while openbox starts can be missed).
  openbox >"$log-openbox.log" 2>&1 &
  qst_session_remember $!
  qst_session_wait_for_root _NET_SUPPORTING_WM_CHECK 'window id' openbox || return 1
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true >"$log-trayer.log" 2>&1 &
  qst_session_remember $!
  qst_session_wait_for_root _NET_CLIENT_LIST 'window id # 0x' trayer
}

# Keeps `pid` among the desktop's processes, which are stopped at exit.
qst_session_remember() {
  qst_session_desktop_pids+=("$1")
}

# Waits (half a minute at most: on a crowded machine a desktop takes a while to come up) until the
# root window's property `name` holds `text`, which `program` puts there; false if it never does.
# Each look costs two processes, and dozens of desktops start at once in a test run: it looks five
# times a second. (Following the root's changes with xprop -spy instead misses a change made while
# xprop reads the properties, before it follows them.)
qst_session_wait_for_root() {
  local name=$1 text=$2 program=$3 deadline=$((SECONDS + 30))
  until xprop -root "$name" 2>/dev/null | grep -q "$text"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "$program did not come up on $DISPLAY" >&2
      return 1
    fi
    sleep 0.2
  done
}
