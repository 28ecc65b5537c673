#!/usr/bin/env bash
# Drives `wvtree browse` in a pseudo-terminal: a tmux server of its own
# (socket in WORK), 80x24, UTF-8. Keys are sent, the screen is polled until
# it settles, and its rows, selection, status line and scroll bar are
# checked against what `show` and `pos` print; after q and Ctrl-C the
# shell's screen must be back.
#   browse_terminal.sh TOOL WORK SMALL_OUTLINE
# Exit status 77 (a skip) only when tmux cannot start at all.
set -uo pipefail
TOOL=$1 WORK=$2 SMALL=$3
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# Nothing this test starts may outlive it, even when it is killed outright:
# each pane (the browse under test and its shell) ends after LIFE seconds,
# and the server ends with its last pane; each tmux command or tool run
# gets WAIT seconds; the script runs again under a timeout of DEADLINE,
# within CTest's, so that its trap tears everything down.
LIFE=100 WAIT=10 DEADLINE=90
if [[ -z ${WVTREE_BROWSE_DEADLINE-} ]]; then
  WVTREE_BROWSE_DEADLINE=$DEADLINE exec timeout -s TERM "$DEADLINE" bash "$0" "$@"
fi

rm -rf "$WORK" && mkdir -p "$WORK" && cd "$WORK" || exit 1
SOCK=$WORK/tmux.sock
# A socket's path is limited to about 100 bytes.
if ((${#SOCK} > 100)); then SOCK=$(mktemp -u /tmp/wvtree-browse.XXXXXX); fi
t() { timeout -k 1 "$WAIT" tmux -f /dev/null -S "$SOCK" "$@"; }
tool() { timeout -k 1 "$WAIT" "$TOOL" "$@"; }

PANES=() SERVERS=()
# A process of this test's: its command line names the socket.
ours() { [[ -r /proc/$1/cmdline ]] && tr '\0' ' ' <"/proc/$1/cmdline" | grep -qF -- "$SOCK"; }
# Kills each pane's process group (a browse that spins past its signals
# too), then the server, by the ids noted when they started.
teardown() {
  trap - EXIT
  local pid
  for pid in "${PANES[@]}"; do ours "$pid" && kill -KILL -- "-$pid" 2>/dev/null; done
  t kill-server 2>/dev/null
  for pid in "${SERVERS[@]}"; do ours "$pid" && kill -KILL "$pid" 2>/dev/null; done
  rm -f "$SOCK"
}
trap teardown EXIT
trap 'echo "FAIL: stopped after ${DEADLINE}s"; exit 1' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

FAILURES=0
fail() {
  echo "FAIL: $*"
  FAILURES=$((FAILURES + 1))
}

tool build "$SMALL" -o small.wvt >/dev/null || exit 1
cp small.wvt bare.wvt
{
  echo "= Flat"
  for i in $(seq 1 300); do echo "- Page $i"; done
} >flat.outline
tool build flat.outline -o flat.wvt >/dev/null || exit 1
printf '%s\n' "= World" "# Cafés" "- Café" "- Crème" "- Straße" "# Empty" >world.outline
tool build world.outline -o world.wvt >/dev/null || exit 1

SCREEN=""
# Polls the screen until it shows $1 on its last line and holds still.
settle() {
  local want=$1 previous="" i
  for ((i = 0; i < 200; i++)); do
    SCREEN=$(t capture-pane -p -t browse)
    if [[ $SCREEN == "$previous" && "$(tail -n 1 <<<"$SCREEN")" == "$want"* ]]; then return 0; fi
    previous=$SCREEN
    sleep 0.05
  done
  fail "the screen never showed '$want' on its last line; it holds:"
  printf '%s\n' "$SCREEN"
  return 1
}

# Polls the whole screen until it holds $1.
settle_on() {
  local i
  for ((i = 0; i < 200; i++)); do
    SCREEN=$(t capture-pane -p -t browse)
    [[ $SCREEN == *"$1"* ]] && return 0
    sleep 0.05
  done
  fail "the screen never held '$1'; it holds:"
  printf '%s\n' "$SCREEN"
  return 1
}

# The list's rows as show prints them: scroll bar, marker and brackets off.
rows() {
  head -n -1 <<<"$SCREEN" | while IFS= read -r line; do
    line=${line%?}
    line=${line:2}
    line=${line//[\[\]]/ }
    line="${line%"${line##*[! ]}"}"
    [[ -n $line ]] && printf '%s\n' "$line"
  done
}

# The list's first row, without its indentation.
top_row() { rows | head -n 1 | sed 's/^ *//'; }

# Checks the rows against `show FILE OPTIONS...`.
same_rows() {
  local expected
  expected=$(tool show "$@" | sed 's/^ *[0-9]*  //')
  if [[ "$(rows)" != "$expected" ]]; then
    fail "rows differ from 'show $*':"
    diff <(printf '%s\n' "$expected") <(rows)
  fi
}

# The selected row: exactly one, holding $1.
selected() {
  local marked
  marked=$(head -n -1 <<<"$SCREEN" | grep '^> ')
  [[ $(grep -c '' <<<"$marked") == 1 && $marked == *"$1"* ]] || fail "selected row '$marked', wanted '$1'"
}

# The scroll bar's thumb: the cells that hold a block, as "FIRST-LAST".
thumb() {
  local cells
  cells=$(head -n -1 <<<"$SCREEN" | grep -n '█$' | cut -d: -f1)
  echo "$(($(head -n 1 <<<"$cells") - 1))-$(($(tail -n 1 <<<"$cells") - 1))"
}

# The cell of a node's range position on the whole 32-bit range, as `pos` gives it.
cell_of() {
  local node=$1 cells=$2 p
  shift 2
  p=$(tool pos "$@" --range 0 4294967295 "$node" | sed 's/.*: //')
  echo $((p * cells >> 32))
}

# Runs the tool in a new session, after a line of its own, with the
# environment's leading NAME=VALUE arguments; its standard output goes to
# the file STDOUT_TO when that is set:
#   [STDOUT_TO=FILE] start [NAME=VALUE...] ARGS...
start() {
  local vars=() inner pane to=""
  while [[ $# -gt 0 && $1 == *=* ]]; do vars+=("$1") && shift; done
  [[ -n ${STDOUT_TO-} ]] && to=" >$(printf %q "$STDOUT_TO")"
  inner="echo before browse; $(printf '%q ' env "${vars[@]}" "$TOOL" "$@")$to; echo \"exit \$?\"; exec sleep $LIFE"
  # The socket's path as bash's $0 marks the pane's processes as ours.
  t new-session -d -s browse -x 80 -y 24 \
    "exec timeout -s KILL $LIFE bash -c $(printf %q "$inner") $(printf %q "$SOCK")" || return 1
  pane=$(t display -p -t browse '#{pane_pid}') && PANES+=("$pane")
  SERVERS+=("$(t display -p -t browse '#{pid}')")
}

# The terminal's report of a mouse event (X10 encoding): button code, then
# the 0-based column and line.
mouse() {
  # shellcheck disable=SC2046 # one hex byte a word
  t send-keys -t browse -H 1b 5b 4d $(printf '%x ' $((32 + $1)) $((33 + $2)) $((33 + $3)))
}
click() { mouse 0 "$1" "$2" && mouse 3 "$1" "$2"; }
# A search typed as it stands, UTF-8 and all.
type_search() { t send-keys -t browse / && t send-keys -t browse -l "$1" && t send-keys -t browse Enter; }
wheel_down() { mouse 65 10 10; }
wheel_up() { mouse 64 10 10; }

if ! start browse small.wvt --per-row 3 2>/dev/null; then
  echo "SKIP: tmux cannot start a server (socket $SOCK)"
  exit 77
fi

# ---- small.wvt, 3 pages per row ----
settle "Garden | pages 1-13 of 13 | the top of the view" || exit 1
same_rows small.wvt --per-row 3
selected "▾ Garden"
[[ $(thumb) == 0-22 ]] || fail "thumb $(thumb): every row is on screen, so it fills the bar"
[[ $(t display -p -t browse '#{alternate_on}') == 1 ]] || fail "not on the alternate screen"

t send-keys -t browse Down Down Down Right
settle "Chives | page 2 of 13 | in Beds / Herbs" && selected "Basil   [Chives]  Dill"

t send-keys -t browse Up Enter
settle "Herbs | pages 1-10 of 13 | in Beds" && same_rows small.wvt --per-row 3 --collapse Herbs
selected "▸ Herbs  (10 pages)"

t send-keys -t browse g 9 Enter
settle "Sage | page 9 of 13 | in Beds / Herbs" && same_rows small.wvt --per-row 3
selected "Parsley [Sage]"

t send-keys -t browse / R A K Enter
settle "Rake | page 13 of 13 | in Shed / Tools" && selected "[Rake]"
t send-keys -t browse n
settle "the only title that holds 'RAK'"

t send-keys -t browse Home
settle "Garden |" && selected "▾ Garden"
t send-keys -t browse End
settle "Seeds | no pages | in Shed" && selected "▹ Seeds"

t send-keys -t browse '?'
settle_on "Keys (any key closes this)" && [[ $SCREEN == *"g NUMBER Enter"* ]] || fail "no keys shown"
t send-keys -t browse x
settle "Seeds |" && [[ $SCREEN != *"Keys (any key"* ]] || fail "the keys stay on screen"

# Wider: the default would put 12 pages in a row; with --per-row 3 kept.
t resize-window -t browse -x 120 -y 30
settle "Seeds |" && [[ $(grep -c '' <<<"$SCREEN") == 30 ]] || fail "the screen did not grow to 30 lines"
same_rows small.wvt --per-row 3

t send-keys -t browse q
settle_on "exit 0" && [[ $SCREEN == "before browse"* && $SCREEN != *Garden* ]] ||
  fail "the shell's screen is not back after q: $SCREEN"
[[ $(t display -p -t browse '#{alternate_on}') == 0 ]] || fail "still on the alternate screen after q"
t kill-session -t browse

# ---- per row from the width, resizing, titles from --titles, Ctrl-C ----
start browse bare.wvt --titles small.wvt.titles
settle "Garden |" && same_rows small.wvt --per-row 7
t send-keys -t browse g 1 0 Enter
settle "Thyme | page 10 of 13" && selected "[Thyme]"
t resize-window -t browse -x 40 -y 24
settle "Thyme |" && same_rows small.wvt --per-row 3 && selected "[Thyme]"
t send-keys -t browse C-c
settle_on "exit 130" && [[ $SCREEN == "before browse"* && $SCREEN != *Thyme* ]] ||
  fail "the shell's screen is not back after Ctrl-C"
t kill-session -t browse

# ---- the scroll bar of 301 rows, one page each ----
start browse flat.wvt --per-row 1
settle "Flat |" && [[ $(thumb) == 0-1 ]] || fail "thumb $(thumb) at the top"
t send-keys -t browse NPage NPage NPage
# The selection keeps its place on screen: the top row.
settle "Page 69 |"
[[ $(top_row) == "Page 69" ]] || fail "first row '$(top_row)' after three screens"
want="$(cell_of "Page 69" 23 flat.wvt --per-row 1)-$(cell_of "Page 91" 23 flat.wvt --per-row 1)"
[[ $(thumb) == "$want" ]] || fail "thumb $(thumb), range positions give $want"
t send-keys -t browse End
settle "Page 300 |" && [[ $(thumb) == *-22 ]] || fail "thumb $(thumb) at the end"
t send-keys -t browse PPage
settle "Page 277 |"
# Half screens (23 rows: 11), then the wheel, which moves the selection
# only to keep it on screen.
t send-keys -t browse Home C-d C-d C-u
settle "Page 11 |" && [[ $(top_row) == "Page 11" ]] || fail "Ctrl-D, Ctrl-U: first row $(top_row)"
t send-keys -t browse Home
settle "Flat |"
wheel_down && wheel_down
settle "Page 6 |" && [[ $(top_row) == "Page 6" ]] || fail "wheel down: first row $(top_row)"
wheel_up
settle "Page 6 |" && [[ $(top_row) == "Page 3" ]] || fail "wheel up: first row $(top_row)"
# Go to page keeps two rows above the page.
t send-keys -t browse g 2 0 0 Enter
settle "Page 200 |" && [[ $(top_row) == "Page 198" ]] || fail "g 200: first row $(top_row)"
t send-keys -t browse q
settle_on "exit 0"
t kill-session -t browse

# ---- vi keys, the mouse, prompts ----
start browse small.wvt --per-row 3
settle "Garden |"
t send-keys -t browse j j j l
settle "Chives | page 2 of 13" && selected "Basil   [Chives]  Dill"
t send-keys -t browse h k
settle "Herbs |"
t send-keys -t browse G
settle "Seeds | no pages | in Shed"
# A click selects the page under it; one on a branch's marker folds it.
click 26 3
settle "Dill | page 3 of 13" && selected "Basil    Chives  [Dill]"
click 6 2
settle "Herbs |" && same_rows small.wvt --per-row 3 --collapse Herbs
click 6 2
settle "Herbs |" && same_rows small.wvt --per-row 3
t send-keys -t browse g 4 2 9 4 9 6 7 2 9 7 Enter
settle "no page 4294967297; pages run from 1 to 13"
# Esc gives back the selection's status, not the last message.
t send-keys -t browse g 9 Escape
settle "Herbs | pages 1-10 of 13"
t send-keys -t browse '?'
settle_on "h, l" && [[ $SCREEN == *"mouse"* && $SCREEN == *"n, N"* ]] || fail "new keys not listed"
[[ $(t display -p -t browse '#{mouse_any_flag}') == 1 ]] || fail "mouse reporting is off while browsing"
t send-keys -t browse q q
settle_on "exit 0"
[[ $(t display -p -t browse '#{mouse_any_flag}') == 0 ]] || fail "mouse reporting stays on after q"
t kill-session -t browse

# ---- any locale: ASCII under C, a search that folds case in both ----
for locale in C.UTF-8 C; do
  start LC_ALL=$locale browse world.wvt --per-row 4
  settle "World |"
  type_search "CRÈME"
  if [[ $locale == C ]]; then
    settle "Cr?me | page 2 of 3 | in Caf?s" && selected "Caf?   [Cr?me]  Stra?e"
    # Printable ASCII only, none of ncurses' escapes for other bytes ("~V").
    LC_ALL=C grep -q '[^ -~]' <<<"$SCREEN" && fail "bytes outside ASCII under LC_ALL=C"
    [[ $SCREEN != *"~"* && $SCREEN == *"- World"*". Empty"* ]] || fail "markers under LC_ALL=C: $SCREEN"
    [[ $(head -n -1 <<<"$SCREEN" | grep -c '#$') == 23 ]] || fail "the scroll bar under LC_ALL=C"
  else
    settle "Crème | page 2 of 3 | in Cafés" && selected "Café   [Crème]  Straße"
  fi
  type_search "STRASSE"
  settle "Stra" || fail "STRASSE under $locale"
  type_search "ÉCLAIR"
  [[ $locale == C ]] && want="no title holds '?CLAIR'" || want="no title holds 'ÉCLAIR'"
  settle "$want" || fail "the query's echo under $locale"
  t send-keys -t browse q
  settle_on "exit 0"
  t kill-session -t browse
done

# ---- --print: the selection on standard output, the screen on the terminal ----
sage=$(tool show small.wvt --ids | grep -o 'Sage \[[0-9]*\]' | tr -dc '0-9')
for print in --print --print-title; do
  STDOUT_TO=printed start browse small.wvt "$print"
  settle "Garden |"
  t send-keys -t browse g 9 Enter
  settle "Sage |"
  t send-keys -t browse p
  settle_on "exit 0"
  [[ $print == --print ]] && want=$sage || want=Sage
  [[ $(cat printed) == "$want" ]] || fail "$print wrote '$(cat printed)', wanted '$want'"
  t kill-session -t browse
done
# Quitting without choosing writes nothing, and says so by its status.
STDOUT_TO=printed start browse small.wvt --print
settle "Garden |"
t send-keys -t browse q
settle_on "exit 1" && [[ ! -s printed ]] || fail "--print and q wrote '$(cat printed)'"
t kill-session -t browse

# ---- a terminal that cannot address its cursor ----
start TERM=dumb browse small.wvt
settle_on "exit 2" && [[ $SCREEN == *"without cursor moves (TERM=dumb)"* ]] || fail "TERM=dumb not refused"
t kill-session -t browse

if ((FAILURES)); then
  echo "$FAILURES checks failed"
  exit 1
fi
echo "browse: every check passed"
