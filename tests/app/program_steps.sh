# Sourced by the program tests after they set $work (their folder) and
# pids=() (the processes they start, in order).  On exit the processes end,
# last started first, and the folder goes.
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Fails the test, with the end of each log in the folder.
fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do echo "--- $log" >&2; tail -n 40 "$log" >&2; done
    exit 1
}

# Polls a condition every 50 ms for at most $1 seconds.
wait_for() {
    local until=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.05
    done
}

# The stand-in tools of a test say they were reached through the named pipe
# $work/gate.reached (one line each time): tools that read archives run
# confined and may write nowhere but in their own folder, a pipe excepted.
# The test holds the pipe open on descriptor 7, so a tool's write never
# waits for a reader.
make_gate_signal() {
    mkfifo "$work/gate.reached"
    exec 7<>"$work/gate.reached"
}
# Succeeds once (per line) a tool has been reached.
gate_reached() {
    read -r -t 0 -u 7 && read -r -u 7 _
}
# Forgets what was said so far.
gate_forget() {
    while read -r -t 0 -u 7; do read -r -u 7 _ || break; done
}
