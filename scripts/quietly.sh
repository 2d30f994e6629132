# The set-up scripts' quiet steps (setup.sh, windows.sh); sourced by both, so
# that a step that fails looks and ends the same in each.
#
#   quiet_logs=FOLDER    where the logs go (the caller sets it first)
#   quietly NAME COMMAND...
#
# Runs COMMAND with its output added to FOLDER/NAME.log, so that a step that
# succeeds shows nothing. When it fails, shows the end of what this step
# wrote (its last 100 lines; the whole stays in the log), says through the
# caller's say which command failed and where its output is, and ends the
# script with status 2, as a set-up that cannot go on does.
quietly() {
  local log=$quiet_logs/$1.log before=0
  shift
  [ ! -f "$log" ] || before=$(wc -c <"$log")
  if ! "$@" >>"$log" 2>&1; then
    tail -c +"$((before + 1))" "$log" | tail -n 100 >&2
    say "'$*' failed; its output is above and in ${log#"$root"/}"
    exit 2
  fi
}
