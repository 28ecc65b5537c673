#!/usr/bin/env bash
# The terminal test must leave nothing behind when the browse under it
# hangs: this runs it against a tool whose browse spins with its signals
# ignored, expects it to fail, and then looks for any process of its own.
#   browse_teardown.sh TERMINAL_TEST TOOL WORK SMALL_OUTLINE
# Exit status 77 (a skip) when the terminal test skips.
set -uo pipefail
TEST=$1 TOOL=$2 WORK=$3 SMALL=$4

rm -rf "$WORK" && mkdir -p "$WORK" || exit 1
cat >"$WORK/spinning-tool" <<SPIN
#!/usr/bin/env bash
if [[ \$1 == browse ]]; then trap '' INT TERM HUP; while :; do :; done; fi
exec $(printf %q "$TOOL") "\$@"
SPIN
chmod +x "$WORK/spinning-tool"

timeout -s KILL 80 bash "$TEST" "$WORK/spinning-tool" "$WORK/run" "$SMALL" >"$WORK/log" 2>&1
status=$?
((status == 77)) && exit 77
left=$(pgrep -f -- "$WORK/" | grep -vx "$$")
if [[ -n $left ]]; then
  echo "FAIL: left running:"
  ps -o pid,args -p "$(tr '\n' ',' <<<"$left" | sed 's/,$//')"
  kill -KILL $left 2>/dev/null
  exit 1
fi
if ((status != 1)); then
  echo "FAIL: the terminal test gave status $status against a browse that hangs; its log:"
  cat "$WORK/log"
  exit 1
fi
echo "browse teardown: nothing left running"
