# Sourced by scripts that start programs: bounded waits, ending them by pid, and finding the
# ones that carry a tag in their environment (helpers a program started that
# would otherwise outlive it).

# TERM, a bounded wait, then KILL.
end_pid() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

# The pids of every process whose environment holds VAR=VALUE exactly.
pids_tagged() {
  local p
  for p in /proc/[0-9]*; do
    { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qx "$1" && echo "${p#/proc/}"
  done
}

# wait_for SECONDS COMMAND...: polls until COMMAND succeeds; fails once SECONDS have passed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
